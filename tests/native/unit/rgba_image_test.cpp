// Pictures the shell paints from build-time pixels: which scale it takes, and the conversion to
// the drawing library's premultiplied words.

#include "framework/rgba_image.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tavlo::framework {
namespace {

TEST(RgbaImage, TakesTheRasterOfTheScaleElseTheSharpest) {
  const std::array<AssetRaster, 2> rasters{AssetRaster{"/a.svg", 1, {}},
                                           AssetRaster{"/a.svg", 2, {}}};
  EXPECT_EQ(raster_for_scale(rasters, 1), &rasters[0]);
  EXPECT_EQ(raster_for_scale(rasters, 2), &rasters[1]);
  EXPECT_EQ(raster_for_scale(rasters, 3), &rasters[1]);
  EXPECT_EQ(raster_for_scale({}, 1), nullptr);
}

TEST(RgbaImage, PremultipliesIntoAlphaRedGreenBlueWords) {
  struct Case {
    std::array<std::uint8_t, 4> rgba;
    std::uint32_t word;
  };
  const Case cases[] = {
      {{0x0b, 0x3b, 0x36, 0xff}, 0xff0b3b36},  // opaque keeps its colour exactly
      {{0xff, 0x80, 0x00, 0x80}, 0x80804000},  // half transparent: channels halved, rounded
      {{0xff, 0xff, 0xff, 0x00}, 0x00000000},  // invisible
  };
  for (const auto& [rgba, word] : cases) {
    const auto words = premultiplied_argb({1, 1, rgba});
    ASSERT_EQ(words.size(), 1U);
    EXPECT_EQ(words[0], word) << std::hex << words[0];
  }
}

TEST(RgbaImage, AShortBufferGivesNoPicture) {
  const std::vector<std::uint8_t> rgba(2 * 2 * 4 - 1, 0xff);
  EXPECT_TRUE(premultiplied_argb({2, 2, rgba}).empty());
}

}  // namespace
}  // namespace tavlo::framework
