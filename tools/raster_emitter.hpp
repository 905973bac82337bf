#pragma once

// Draws SVG assets of the web build at build time, at one and two device pixels per CSS pixel,
// for screens the shell paints before its web engine runs (framework::AssetRaster).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::tools {

struct RasterRequest {
  std::string path;  // the asset's path, "/tavlo-mark.svg"
  int side = 0;      // its square size in CSS pixels
};

// "PATH=SIDE", as the build passes it.
[[nodiscard]] RasterRequest parse_raster_request(std::string_view text);

struct RasterSource {
  std::string definitions;  // namespace-scope pixel arrays
  std::string body;         // statements filling `context.asset_rasters`
};

// Throws std::runtime_error when an asset is missing or cannot be drawn.
[[nodiscard]] RasterSource emit_rasters(const std::filesystem::path& dist_dir,
                                        const std::vector<RasterRequest>& requests);

}  // namespace tavlo::tools
