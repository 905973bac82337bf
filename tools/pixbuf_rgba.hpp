#pragma once

// Pictures read at build time into the shell's RGBA rows, with GdkPixbuf's loaders (PNG, and SVG
// through librsvg): the program itself then needs no image loader.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tavlo::tools {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 8-bit RGBA, not premultiplied
};

// The file as it is, or drawn at `width` x `height` when both are given (vector formats).
// Throws std::runtime_error when it cannot be read or holds no 8-bit alpha channel.
[[nodiscard]] Pixels read_pixels(const std::filesystem::path& file, int width = -1,
                                 int height = -1);

}  // namespace tavlo::tools
