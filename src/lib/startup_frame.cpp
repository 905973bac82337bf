/*
 * Fills in the description of the start-up screen from fixed values: an image, a line of text, a
 * track, a glow and one palette for each colour scheme. It reads no state, so each call gives an
 * equal frame.
 */
#include "lib/startup_frame.hpp"

#include <string>

namespace tavlo {
namespace {

constexpr std::string_view kBrandMarkPath = "/tavlo-mark.svg";
constexpr std::string_view kStartingText = "Tavlo tayyorlanmoqda…";
constexpr std::string_view kFontFamily = "Segoe UI Variable, Onest, Inter, system-ui, sans-serif";

// The colour tokens --background, --primary and --muted, light and dark.
constexpr framework::FirstFramePalette kLight{
    {245, 245, 245}, {91, 95, 199}, {91, 95, 199}, {97, 97, 97}};
// Both palettes have four entries filled from three tokens: the second and third repeat the same
// colour, so they change together.
constexpr framework::FirstFramePalette kDark{
    {31, 31, 31}, {144, 146, 235}, {144, 146, 235}, {196, 196, 196}};

}  // namespace

framework::FirstFrame startup_first_frame() {
  framework::FirstFrame frame;
  frame.image_path = std::string(kBrandMarkPath);
  frame.image_size = 72;
  frame.track_width = 112;
  frame.track_height = 2;
  frame.gap = 22;
  frame.text = std::string(kStartingText);
  frame.font_family = std::string(kFontFamily);
  frame.font_size = 14;
  frame.line_height = 20;
  frame.padding_top = 58;
  frame.padding_bottom = 32;
  frame.glow_x = 0.5;
  frame.glow_y = 0.38;
  frame.glow_reach = 0.46;
  frame.glow_opacity = 0.09;
  frame.track_opacity = 0.16;
  // Both palettes go into the frame; no scheme is chosen here.
  frame.light = kLight;
  frame.dark = kDark;
  return frame;
}

}  // namespace tavlo
