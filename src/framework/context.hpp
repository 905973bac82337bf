#pragma once

// The generated application context: built once per process on the start-up thread, then moved
// into the application.

#include <vector>

#include "framework/assets.hpp"
#include "framework/capabilities.hpp"
#include "framework/config.hpp"
#include "framework/rgba_image.hpp"

namespace tavlo::framework {

struct Context {
  AppConfig config;
  PackageInfo package;
  CapabilitySet capabilities;
  AssetSource assets;
  RgbaImage default_window_icon;
  std::vector<AssetRaster> asset_rasters;
};

}  // namespace tavlo::framework

namespace tavlo {

// Defined by the generated source (tools/ writes it from config/ and the web build).
[[nodiscard]] framework::AssetDescriptor generated_asset_descriptor();
[[nodiscard]] framework::Context build_generated_context(const framework::AssetDescriptor& assets);

}  // namespace tavlo
