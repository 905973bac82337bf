/*
 * Guesses from a theme's name whether it is dark, and computes where the start-up screen's image,
 * track, text and glow go. It draws nothing: the results are plain numbers for a window of the
 * given size.
 */
#include "framework/first_frame.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavlo::framework {

bool theme_name_is_dark(std::string_view theme) {
  for (const std::string_view suffix : {"-dark", ":dark"}) {
    if (theme.size() < suffix.size()) continue;
    const auto tail = theme.substr(theme.size() - suffix.size());
    // Only the theme's side is lowered, so the suffixes must stay in lower case.
    if (std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

FirstFrameLayout lay_out_first_frame(const FirstFrame& frame, double width, double height,
                                     double text_width, double text_height) {
  FirstFrameLayout layout;
  const double line = std::max(frame.line_height, text_height);
  const double column = frame.image_size + frame.gap + frame.track_height + frame.gap + line;
  // The column is centred in the padding box, overflowing it evenly when the window is too low.
  const double centre_y =
      frame.padding_top + (height - frame.padding_top - frame.padding_bottom) / 2;
  const double centre_x = width / 2;
  double top = centre_y - column / 2;

  layout.image = {centre_x - frame.image_size / 2, top, frame.image_size, frame.image_size};
  top += frame.image_size + frame.gap;
  layout.track = {centre_x - frame.track_width / 2, top, frame.track_width, frame.track_height};
  top += frame.track_height + frame.gap;
  layout.text = {centre_x - text_width / 2, top, text_width, line};
  layout.text_top = top + (line - text_height) / 2;

  layout.glow_x = width * frame.glow_x;
  layout.glow_y = height * frame.glow_y;
  const double reach_x = std::max(layout.glow_x, width - layout.glow_x);
  const double reach_y = std::max(layout.glow_y, height - layout.glow_y);
  // At 800 by 600 with a centred glow the reaches are 400 and 300, so the corner is 500 away.
  layout.glow_radius = std::hypot(reach_x, reach_y) * frame.glow_reach;
  return layout;
}

}  // namespace tavlo::framework
