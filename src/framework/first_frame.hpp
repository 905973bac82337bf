#pragma once

// What a window shows from the moment it is mapped until its page paints: the page's own first
// screen, drawn by the shell. The web engine needs a second or more to start its processes and
// paint; the window is on screen well before that, and a blank window reads as a hang. Data here,
// drawn by the platform; the page's first paint covers it.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavlo::framework {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct FirstFramePalette {
  Rgb background;
  Rgb glow;  // a soft radial light behind the image
  Rgb track;
  Rgb text;
};

// The page's start-up screen in CSS pixels: a column of image, track and text centred in the
// window's padding box, with a radial glow behind it.
struct FirstFrame {
  std::string image_path;  // an asset of the application, drawn at `image_size` square
  double image_size = 0;
  double track_width = 0;
  double track_height = 0;
  double gap = 0;  // between image, track and text
  std::string text;
  std::string font_family;  // a CSS-style list of families
  double font_size = 0;
  double line_height = 0;  // the text's line box, as the page's style sets it
  double padding_top = 0;
  double padding_bottom = 0;
  double glow_x = 0.5;       // the glow's centre, a share of the width
  double glow_y = 0.5;       // and of the height
  double glow_reach = 0.5;   // where it fades out, a share of the distance to the farthest corner
  double glow_opacity = 0;   // at its centre
  double track_opacity = 0;  // the track is the glow's colour, faint
  FirstFramePalette light;
  FirstFramePalette dark;
};

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct FirstFrameLayout {
  Box image;
  Box track;
  Box text;             // the line box
  double text_top = 0;  // where the text itself starts: centred in its line box, as CSS does
  double glow_x = 0;
  double glow_y = 0;
  double glow_radius = 0;
};

// Whether a desktop theme of this name is a dark one, by the convention of its name
// ("Adwaita-dark", "Adwaita:dark"), as the web engine decides the page's preferred colour scheme.
[[nodiscard]] bool theme_name_is_dark(std::string_view theme);

// Where each part goes in a window of the given size, given the size the text takes.
[[nodiscard]] FirstFrameLayout lay_out_first_frame(const FirstFrame& frame, double width,
                                                   double height, double text_width,
                                                   double text_height);

}  // namespace tavlo::framework
