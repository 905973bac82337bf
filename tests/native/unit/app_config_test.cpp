// The generated application configuration against what the shell must ship with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "framework/config.hpp"
#include "framework/context.hpp"

namespace tavlo {
namespace {

// Built once, on first use, and shared by the tests here as a const reference, so no test can
// alter what another sees.
const framework::Context& context() {
  static const framework::Context built = build_generated_context(generated_asset_descriptor());
  return built;
}

// A vector of pairs keeps the written order, which a map would lose. The comparison is on the
// whole text, so a moved, added or missing source fails the test.
TEST(AppConfig, PolicyIsTheDeclaredDirectivesInOrder) {
  // directive -> sources, in the order the policy must list them
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "asset:", "data:", "blob:", "https:"}},
      {"media-src", {"'self'", "asset:", "blob:", "https:"}},
      {"connect-src",
       {"'self'", "ipc:", "http://ipc.localhost", "data:", "blob:", "http://localhost:*",
        "ws://localhost:*", "https:", "wss:"}},
      {"font-src", {"'self'", "data:", "https://fonts.gstatic.com"}},
      {"style-src", {"'self'", "'unsafe-inline'", "https://fonts.googleapis.com"}},
      {"script-src",
       {"'self'", "'unsafe-inline'", "'unsafe-eval'", "blob:", "https://*.googleapis.com",
        "https://*.gstatic.com", "*.google.com", "https://*.ggpht.com", "*.googleusercontent.com"}},
      {"frame-src", {"*.google.com"}},
      {"worker-src", {"blob:"}},
  };
  std::string text;
  for (const auto& [name, sources] : expected) {
    // The separator goes before each directive but the first, giving "default-src 'self'; img-src
    // 'self' asset: ..." with none at the end.
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& source : sources) text += " " + source;
  }
  EXPECT_EQ(framework::policy_text(context().config.security_policy), text);
}

TEST(AppConfig, ProductIdentity) {
  const auto& config = context().config;
  EXPECT_EQ(config.product_name, "Tavlo");
  EXPECT_EQ(config.version_text, "0.3.1");
  EXPECT_EQ(config.version, (framework::SemanticVersion{0, 3, 1, ""}));
  // Length and pattern are checked together: lower-case words joined by dots, at least two of
  // them, 16 characters in all. For example, "uz.tavlo.desktop" is 2 + 1 + 5 + 1 + 7 = 16.
  EXPECT_EQ(config.identifier.size(), 16U);
  EXPECT_THAT(config.identifier, ::testing::MatchesRegex("[a-z]+(\\.[a-z]+)+"));
  const auto& package = context().package;
  EXPECT_EQ(package.name, "tavlo-desktop");
  EXPECT_EQ(package.version, "0.3.1");
  EXPECT_EQ(package.authors, "Tavlo");
  EXPECT_EQ(package.description, "Tavlo communication desktop client");
}

TEST(AppConfig, DeclaresOnlyTheFramelessCentredMainWindow) {
  const auto& windows = context().config.windows;
  // An ASSERT, because front() on an empty list would be undefined behaviour.
  ASSERT_EQ(windows.size(), 1U);
  const auto& main = windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Tavlo");
  EXPECT_EQ(main.inner_size, (framework::LogicalSize{1380, 860}));
  EXPECT_EQ(main.min_inner_size, (framework::LogicalSize{960, 640}));
  EXPECT_FALSE(main.max_inner_size.has_value());
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.decorations);
  EXPECT_FALSE(main.drag_drop_enabled);
  // The flags are joined, so a failure here shows that one of them is off but not which; the same
  // holds for the two checks below.
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
  EXPECT_TRUE(main.visible && main.focus && main.shadow);
  EXPECT_FALSE(main.fullscreen || main.maximized || main.transparent || main.always_on_top ||
               main.always_on_bottom || main.skip_taskbar || main.content_protected);
}

TEST(AppConfig, UpdaterPointsAtTheStableManifestWithAMinisignKey) {
  const auto& updater = context().config.updater;
  ASSERT_EQ(updater.endpoints.size(), 1U);
  // MatchesRegex must match the whole address, so the path is fixed while the host may be anything
  // without a slash.
  EXPECT_THAT(updater.endpoints.front(),
              ::testing::MatchesRegex("https://[^/]+/desktop-releases/stable/latest\\.json"));
  EXPECT_EQ(updater.windows_install_mode, "passive");
  // A program archive is far smaller; a download past this is stopped and refused.
  EXPECT_EQ(updater.max_download_bytes, 256U * 1024 * 1024);
  // Base64 turns 4 characters into 3 bytes, so 152 characters decode to at most 114 bytes and the
  // buffer below, as long as the text, is large enough.
  ASSERT_EQ(updater.pubkey.size(), 152U);
  // The key text is a whole minisign public-key file: a comment line, then "Ed" + id + key.
  std::string file(updater.pubkey.size(), '\0');
  std::size_t length = 0;
  // No characters are set to be ignored and no end pointer is taken, so a stray line break or
  // trailing text makes the decoding fail instead of being skipped.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(),
                              updater.pubkey.data(), updater.pubkey.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  // Cuts the unused tail of zero bytes, leaving just the decoded text for the matchers.
  file.resize(length);
  EXPECT_THAT(file, ::testing::StartsWith("untrusted comment: minisign public key"));
  // The key line is itself base64. "Ed" encodes to "RW" plus part of a third character, which is
  // "Q" when the next byte, the first of the key id, is below 64. The newline ties the match to
  // the start of a line.
  EXPECT_THAT(file, ::testing::HasSubstr("\nRWQ"));
}

TEST(AppConfig, BuildAndBundleSettings) {
  const auto& config = context().config;
  EXPECT_EQ(config.build.frontend_dist, "../dist");
  EXPECT_EQ(config.build.dev_url, "http://localhost:1420");
  // ElementsAre checks the number and order of the icons as well as their names.
  EXPECT_THAT(config.bundle.icons,
              ::testing::ElementsAre("icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                     "icons/icon.icns", "icons/icon.ico"));
}

TEST(AppConfig, DefaultRgbaImageIs32By32Rgba) {
  const auto& icon = context().default_window_icon;
  EXPECT_EQ(icon.width, 32U);
  EXPECT_EQ(icon.height, 32U);
  // Four bytes per pixel without row padding: 32 * 32 * 4 = 4096.
  EXPECT_EQ(icon.rgba.size(), 4096U);
}

TEST(SemanticVersion, Parses) {
  struct Case {
    const char* text;
    bool valid;
    framework::SemanticVersion version;
  };
  // A pre-release part is kept, while build metadata is accepted and dropped, so "1.0.0+build.5"
  // equals plain 1.0.0. Missing or extra parts, leading zeros, non-digits and an empty pre-release
  // are refused.
  const Case cases[] = {
      {"0.3.1", true, {0, 3, 1, ""}},
      {"10.20.30", true, {10, 20, 30, ""}},
      {"1.0.0-beta.2", true, {1, 0, 0, "beta.2"}},
      {"1.0.0+build.5", true, {1, 0, 0, ""}},
      {"1.0", false, {}},
      {"1.0.0.0", false, {}},
      {"01.0.0", false, {}},
      {"1.x.0", false, {}},
      {"", false, {}},
      {"1.0.0-", false, {}},
  };
  for (const auto& c : cases) {
    const auto parsed = framework::parse_semantic_version(c.text);
    EXPECT_EQ(parsed.ok(), c.valid) << c.text;
    // The value is compared only when parsing succeeded and was meant to; a mismatch between the
    // two has already been reported above.
    if (parsed.ok() && c.valid) {
      EXPECT_EQ(parsed.value(), c.version) << c.text;
    }
  }
}

}  // namespace
}  // namespace tavlo
