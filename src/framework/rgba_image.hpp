#pragma once

// Pictures the shell draws itself, prepared at build time: nothing decodes an image format at
// run time.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavlo::framework {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // rows top to bottom, 8-bit RGBA, not premultiplied
};

// An SVG asset of the web build drawn at one scale (device pixels per CSS pixel), for screens
// the shell paints before the web engine can.
struct AssetRaster {
  std::string_view path;
  int scale = 1;
  RgbaImage image;
};

// The raster drawn for `scale`, else the one of the highest scale; null when there is none.
[[nodiscard]] const AssetRaster* raster_for_scale(std::span<const AssetRaster> rasters, int scale);

// The image as 32-bit words of premultiplied alpha, red, green and blue from the high byte down:
// what 2D drawing libraries take as their native pixel.
[[nodiscard]] std::vector<std::uint32_t> premultiplied_argb(const RgbaImage& image);

}  // namespace tavlo::framework
