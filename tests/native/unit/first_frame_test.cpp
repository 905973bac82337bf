// The start-up screen the shell draws before the page paints: where its parts go, which palette
// it takes, and that the assembly hands it to every window.

#include "framework/first_frame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/rgba_image.hpp"
#include "lib/assembly.hpp"
#include "lib/startup_frame.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::lay_out_first_frame;
using framework::theme_name_is_dark;

// Measured on the page's own first frame in the main window's default size (1380 x 860): the
// page's line box for the text is 20 pixels high and the text 171 wide. The page's paint must
// replace the shell's frame without anything moving.
TEST(FirstFrame, PutsMarkTrackAndTextWhereThePageDrawsThem) {
  const auto layout = lay_out_first_frame(startup_first_frame(), 1380, 860, 171, 20);
  EXPECT_DOUBLE_EQ(layout.image.x, 654);
  EXPECT_DOUBLE_EQ(layout.image.y, 374);
  EXPECT_DOUBLE_EQ(layout.image.width, 72);
  EXPECT_DOUBLE_EQ(layout.track.x, 634);
  EXPECT_DOUBLE_EQ(layout.track.y, 468);
  EXPECT_DOUBLE_EQ(layout.track.width, 112);
  EXPECT_DOUBLE_EQ(layout.text.y, 492);
  EXPECT_DOUBLE_EQ(layout.glow_x, 690);
  EXPECT_DOUBLE_EQ(layout.glow_y, 860 * 0.38);
}

// The shell's text renders shorter than the page's 20-pixel line box: the box keeps its place and
// the text sits in its middle, as the page's half-leading puts it.
TEST(FirstFrame, ShorterTextKeepsThePagesLineBox) {
  const auto layout = lay_out_first_frame(startup_first_frame(), 1380, 860, 171, 16);
  EXPECT_DOUBLE_EQ(layout.image.y, 374);
  EXPECT_DOUBLE_EQ(layout.text.y, 492);
  EXPECT_DOUBLE_EQ(layout.text.height, 20);
  EXPECT_DOUBLE_EQ(layout.text_top, 494);
}

// A window lower than the column keeps it centred in the padding box, spilling evenly.
TEST(FirstFrame, AWindowTooLowForTheColumnCentresItAnyway) {
  const auto layout = lay_out_first_frame(startup_first_frame(), 400, 100, 171, 20);
  const double column = 72 + 22 + 2 + 22 + 20;
  const double centre = 58 + (100 - 58 - 32) / 2.0;
  EXPECT_DOUBLE_EQ(layout.image.y, centre - column / 2);
  EXPECT_DOUBLE_EQ(layout.text.y + layout.text.height, centre + column / 2);
}

TEST(FirstFrame, DarkThemesAreKnownByTheirNames) {
  struct Case {
    std::string theme;
    bool dark;
  };
  const Case cases[] = {
      {"Adwaita", false},      {"Adwaita-dark", true}, {"Adwaita:dark", true},
      {"Yaru-Dark", true},     {"Darkroom", false},    {"", false},
      {"HighContrast", false}, {"dark", false},        {"Breeze-DARK", true},
  };
  for (const auto& [theme, dark] : cases) {
    EXPECT_EQ(theme_name_is_dark(theme), dark) << theme;
  }
}

// The colour tokens "r g b" of the page's root rule: its own ones, or those of its dark variant.
std::optional<framework::Rgb> root_token(const std::string& css, std::string_view name, bool dark) {
  const auto root = css.find("\n:root {");
  if (root == std::string::npos) return std::nullopt;
  const auto variant = css.find("@variant dark {", root);
  const auto from = dark ? variant : root;
  const auto to = dark ? css.find('}', variant) : variant;
  if (from == std::string::npos || to == std::string::npos) return std::nullopt;
  const std::regex pattern("--" + std::string(name) + R"(:\s*(\d+) (\d+) (\d+);)");
  std::smatch match;
  const std::string block = css.substr(from, to - from);
  if (!std::regex_search(block, match, pattern)) return std::nullopt;
  const auto channel = [&](int i) { return static_cast<std::uint8_t>(std::stoi(match[i])); };
  return framework::Rgb{channel(1), channel(2), channel(3)};
}

// The shell draws the page's start-up screen before the page can: a token changed in the style
// sheet and not here would flash two colours.
TEST(FirstFrame, ColoursAreThePagesTokens) {
  std::ifstream file(std::string(TAVLO_SOURCE_DIR) + "/web/styles/tokens.css");
  ASSERT_TRUE(file) << "web/styles/tokens.css";
  const std::string css{std::istreambuf_iterator<char>(file), {}};
  const auto frame = startup_first_frame();
  for (const bool dark : {false, true}) {
    const auto& palette = dark ? frame.dark : frame.light;
    const std::pair<std::string_view, framework::Rgb> uses[] = {
        {"background", palette.background},
        {"primary", palette.glow},
        {"primary", palette.track},
        {"muted", palette.text},
    };
    for (const auto& [token, drawn] : uses) {
      const auto expected = root_token(css, token, dark);
      ASSERT_TRUE(expected.has_value()) << token << (dark ? " (dark)" : "");
      EXPECT_EQ(std::tie(drawn.red, drawn.green, drawn.blue),
                std::tie(expected->red, expected->green, expected->blue))
          << token << (dark ? " (dark)" : "");
    }
  }
}

// The program paints the mark from pixels the build drew, so it never loads an SVG reader.
TEST(FirstFrame, TheBuildDrawsItsImageAtOneAndTwoPixelsPerPoint) {
  const auto context = build_generated_context(generated_asset_descriptor());
  const auto frame = startup_first_frame();
  for (const int scale : {1, 2}) {
    const auto* raster = framework::raster_for_scale(context.asset_rasters, scale);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->path, frame.image_path);
    EXPECT_EQ(raster->scale, scale);
    const auto side = static_cast<std::uint32_t>(frame.image_size) * scale;
    EXPECT_EQ(raster->image.width, side);
    EXPECT_EQ(raster->image.height, side);
    EXPECT_EQ(raster->image.rgba.size(), std::size_t{side} * side * 4);
  }
}

TEST(FirstFrame, TheAssemblyHandsItToThePlatform) {
  Assembly assembly;
  assembly.make_platform = [] { return std::make_unique<testing::FakePlatform>(); };
  assembly.first_frame = startup_first_frame();
  auto app = assemble(assembly).build(framework::Context{});
  ASSERT_TRUE(app.ok()) << app.error();
  const auto& setup = dynamic_cast<testing::FakePlatform&>((*app)->platform()).setup;
  ASSERT_TRUE(setup.first_frame.has_value());
  EXPECT_EQ(setup.first_frame->text, "Tavlo tayyorlanmoqda…");
  EXPECT_EQ(setup.first_frame->image_path, "/tavlo-mark.svg");
}

}  // namespace
}  // namespace tavlo
