#pragma once

// The application configuration as the generated context holds it: plain data, produced at build
// time from config/ and never parsed at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "framework/rgba_image.hpp"
#include "framework/semantic_version.hpp"

namespace tavlo::framework {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A window's declared settings; every field not set keeps the framework default.
struct WindowConfig {
  std::string label;
  std::string page;  // a path of the embedded web client, e.g. "index.html"
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  bool center = false;
  bool decorations = true;
  bool drag_drop_enabled = true;  // the framework's own file-drop handling
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  // Painted behind the page, "#rrggbb"; empty keeps the web view's own.
  std::string background_color;
};

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

// The content-security policy, directives in their configured order.
struct SecurityPolicy {
  std::vector<PolicyDirective> directives;
};

struct BuildConfig {
  std::string frontend_dist;  // relative to the configuration
  std::string dev_url;        // development builds only; a release build never loads it
};

struct BundleConfig {
  std::vector<std::string> icons;
  std::string company_name;
  std::string file_description;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 text of a minisign public-key file
  std::string windows_install_mode;
  // The largest program archive a download may bring; a longer one is stopped there and refused.
  std::uint64_t max_download_bytes = 0;
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecurityPolicy security_policy;
  BuildConfig build;
  BundleConfig bundle;
  UpdaterConfig updater;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
};

// "name src src; name src" — single spaces between sources, "; " between directives.
[[nodiscard]] std::string policy_text(const SecurityPolicy& policy);

[[nodiscard]] const WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace tavlo::framework
