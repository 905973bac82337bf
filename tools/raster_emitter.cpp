/*
 * Parses requests for pictures at a given side and embeds each one as RGBA pixels at scales 1 and
 * 2. Every picture yields a numbered array definition and a statement that registers it under its
 * path.
 */
#include "raster_emitter.hpp"

#include <charconv>
#include <stdexcept>

#include "cpp_literal.hpp"
#include "pixbuf_rgba.hpp"

namespace tavlo::tools {
namespace {

constexpr int kScales[] = {1, 2};
constexpr int kMaxSide = 512;

}  // namespace

RasterRequest parse_raster_request(std::string_view text) {
  // The last '=' separates the side, so the path itself may contain one.
  const auto equals = text.rfind('=');
  if (equals == std::string_view::npos || equals == 0 || text.front() != '/') {
    throw std::runtime_error("--raster takes /PATH=SIDE, not " + std::string(text));
  }
  RasterRequest request{std::string(text.substr(0, equals)), 0};
  const auto digits = text.substr(equals + 1);
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), request.side);
  // The end check refuses trailing characters: "24px" parses as 24 but stops early.
  if (error != std::errc() || end != digits.data() + digits.size() || request.side <= 0 ||
      request.side > kMaxSide) {
    throw std::runtime_error("--raster takes a side from 1 to 512 pixels, not " +
                             std::string(digits));
  }
  return request;
}

RasterSource emit_rasters(const std::filesystem::path& dist_dir,
                          const std::vector<RasterRequest>& requests) {
  RasterSource source;
  int index = 0;
  for (const auto& request : requests) {
    // The leading slash is cut off because joining an absolute path would discard dist_dir.
    const auto file = dist_dir / request.path.substr(1);
    for (const int scale : kScales) {
      // A side of 24 is drawn at 24 and 48 pixels; index runs on across requests, so names stay
      // unique.
      const int side = request.side * scale;
      const auto pixels = read_pixels(file, side, side);
      const auto name = "kAssetRaster" + std::to_string(index++);
      source.definitions += "const char " + name + "[] = " + bytes_literal(pixels.rgba) + ";\n";
      source.body += "  context.asset_rasters.push_back({" + string_literal(request.path) + ", " +
                     std::to_string(scale) + ", {" + std::to_string(pixels.width) + ", " +
                     std::to_string(pixels.height) + ", {reinterpret_cast<const std::uint8_t*>(" +
                     name + "), sizeof(" + name + ") - 1}}});\n";
    }
  }
  return source;
}

}  // namespace tavlo::tools
