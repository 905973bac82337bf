#include "framework/rgba_image.hpp"

namespace tavlo::framework {

const AssetRaster* raster_for_scale(std::span<const AssetRaster> rasters, int scale) {
  const AssetRaster* best = nullptr;
  for (const auto& raster : rasters) {
    if (raster.scale == scale) return &raster;
    if (best == nullptr || raster.scale > best->scale) best = &raster;
  }
  return best;
}

std::vector<std::uint32_t> premultiplied_argb(const RgbaImage& image) {
  constexpr std::size_t kChannels = 4;
  const std::size_t pixels = std::size_t{image.width} * image.height;
  std::vector<std::uint32_t> words;
  // A short buffer gives no picture rather than a read past its end.
  if (image.rgba.size() < pixels * kChannels) return words;
  words.reserve(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto* p = image.rgba.data() + i * kChannels;
    const std::uint32_t alpha = p[3];
    // Rounded, so an opaque pixel keeps its colour exactly.
    const auto scaled = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
    words.push_back(alpha << 24 | scaled(p[0]) << 16 | scaled(p[1]) << 8 | scaled(p[2]));
  }
  return words;
}

}  // namespace tavlo::framework
