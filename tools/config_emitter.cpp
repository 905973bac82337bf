/*
 * Turns the JSON configuration and the icon into C++ statements that fill a context object, plus
 * the pixel array those statements refer to. Values pass through small helpers that check their
 * type and return them as literal text, so a value of the wrong type throws here instead of
 * reaching the generated code. The statements are appended in the order in which they will run,
 * and that order matters: the first one declares the config reference that later ones use, and the
 * version text is set before it is parsed.
 */
#include "config_emitter.hpp"

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cpp_literal.hpp"
#include "json_file.hpp"
#include "pixbuf_rgba.hpp"

namespace tavlo::tools {
namespace {

// Both the size the icon file must have and the width and height printed for it.
constexpr int kIconSide = 32;

// An empty string is treated like a missing key, so text read through here is never blank by
// omission.
std::string text_at(const Json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) {
    throw std::runtime_error(where + ": `" + key + "` must be a non-empty string");
  }
  return it->get<std::string>();
}

std::string quoted(const std::string& text) {
  return string_literal(text);
}

// Only a missing key falls back to the default; a value of another type, such as "true" in quotes
// or null, throws.
std::string flag(const Json& window, const char* key, bool fallback) {
  const auto it = window.find(key);
  if (it == window.end()) return fallback ? "true" : "false";
  if (!it->is_boolean())
    throw std::runtime_error(std::string("window `") + key + "` must be a boolean");
  return it->get<bool>() ? "true" : "false";
}

// A whole, positive number of bytes, as an unsigned literal.
std::string byte_count(const Json& object, const char* key, const char* where) {
  const auto it = object.find(key);
  // The parser marks only whole numbers without a minus sign as unsigned, so -5, 1.5 and 1e6 are
  // all refused, and zero is refused separately. 1048576 becomes 1048576ULL.
  if (it == object.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() == 0) {
    throw std::runtime_error(std::string(where) + " `" + key +
                             "` must be a whole, positive number of bytes");
  }
  return std::to_string(it->get<std::uint64_t>()) + "ULL";
}

std::string number(const Json& window, const char* key) {
  const auto it = window.find(key);
  if (it == window.end() || !it->is_number() || it->get<double>() <= 0) {
    throw std::runtime_error(std::string("window `") + key + "` must be a positive number");
  }
  // std::to_string prints a double with six decimals, so a width of 800 becomes 800.000000, a
  // floating-point literal even when the JSON holds an integer.
  return std::to_string(it->get<double>());
}

std::string string_list(const Json& list, const std::string& where) {
  if (!list.is_array()) throw std::runtime_error(where + " must be a list of strings");
  std::string out = "{";
  for (const auto& item : list) {
    if (!item.is_string()) throw std::runtime_error(where + " must be a list of strings");
    // The text starts as a lone brace, so a size above 1 means an item is already there. An empty
    // list gives {}, and the items a and b give {"a", "b"}.
    if (out.size() > 1) out += ", ";
    out += quoted(item.get<std::string>());
  }
  return out + "}";
}

std::vector<std::uint8_t> icon_pixels(const std::filesystem::path& png) {
  auto pixels = read_pixels(png);
  if (pixels.width != kIconSide || pixels.height != kIconSide) {
    throw std::runtime_error(png.string() + " must be a 32x32 8-bit RGBA image");
  }
  // A member of a local is not moved implicitly on return; without std::move the pixels would be
  // copied.
  return std::move(pixels.rgba);
}

}  // namespace

ConfigSource emit_config(const std::filesystem::path& config_dir) {
  const Json app = read_json(config_dir / "app.json");
  const Json package = read_json(config_dir / "package-info.json");
  ConfigSource source;
  std::string& b = source.body;

  const auto identifier = text_at(app, "identifier", "app.json");
  b += "  auto& config = context.config;\n";
  b += "  config.product_name = " + quoted(text_at(app, "productName", "app.json")) + ";\n";
  b += "  config.version_text = " + quoted(text_at(app, "version", "app.json")) + ";\n";
  // Parsing is left to the generated code, so a malformed version throws when that code runs, not
  // here. The extra braces keep the name version local to this step.
  b += "  {\n    auto version = framework::parse_semantic_version(config.version_text);\n";
  b += "    if (!version) throw std::runtime_error(version.error());\n";
  b += "    config.version = std::move(version.value());\n  }\n";
  b += "  config.identifier = " + quoted(identifier) + ";\n";

  const auto& windows = app.at("app").at("windows");
  // Each window gets its own block in the generated code, so the variable name window can be
  // reused. The order of the list is kept.
  for (const auto& window : windows) {
    b += "  {\n    framework::WindowConfig window;\n";
    b += "    window.label = " + quoted(text_at(window, "label", "window")) + ";\n";
    b += "    window.page = " + quoted(text_at(window, "url", "window")) + ";\n";
    b += "    window.title = " + quoted(text_at(window, "title", "window")) + ";\n";
    b += "    window.inner_size = {" + number(window, "width") + ", " + number(window, "height") +
         "};\n";
    // Giving either side makes both required, since number throws on a missing key. With neither,
    // no statement is printed and the member keeps its initial value.
    if (window.contains("minWidth") || window.contains("minHeight")) {
      b += "    window.min_inner_size = framework::LogicalSize{" + number(window, "minWidth") +
           ", " + number(window, "minHeight") + "};\n";
    }
    if (window.contains("maxWidth") || window.contains("maxHeight")) {
      b += "    window.max_inner_size = framework::LogicalSize{" + number(window, "maxWidth") +
           ", " + number(window, "maxHeight") + "};\n";
    }
    // Every flag is printed even when the JSON leaves it out, so the defaults that count are the
    // fallbacks written here.
    b += "    window.center = " + flag(window, "center", false) + ";\n";
    b += "    window.decorations = " + flag(window, "decorations", true) + ";\n";
    b += "    window.drag_drop_enabled = " + flag(window, "dragDropEnabled", true) + ";\n";
    b += "    window.resizable = " + flag(window, "resizable", true) + ";\n";
    b += "    window.maximizable = " + flag(window, "maximizable", true) + ";\n";
    b += "    window.minimizable = " + flag(window, "minimizable", true) + ";\n";
    b += "    window.closable = " + flag(window, "closable", true) + ";\n";
    b += "    window.visible = " + flag(window, "visible", true) + ";\n";
    b += "    window.focus = " + flag(window, "focus", true) + ";\n";
    b += "    window.shadow = " + flag(window, "shadow", true) + ";\n";
    b += "    window.fullscreen = " + flag(window, "fullscreen", false) + ";\n";
    b += "    window.maximized = " + flag(window, "maximized", false) + ";\n";
    b += "    window.transparent = " + flag(window, "transparent", false) + ";\n";
    b += "    window.always_on_top = " + flag(window, "alwaysOnTop", false) + ";\n";
    b += "    window.always_on_bottom = " + flag(window, "alwaysOnBottom", false) + ";\n";
    b += "    window.skip_taskbar = " + flag(window, "skipTaskbar", false) + ";\n";
    b += "    window.content_protected = " + flag(window, "contentProtected", false) + ";\n";
    b += "    config.windows.push_back(std::move(window));\n  }\n";
  }

  const auto& csp = app.at("app").at("security").at("csp");
  if (!csp.is_object()) throw std::runtime_error("app.security.csp must be an object");
  // Directives come out in the order they are written in app.json, because the JSON type keeps key
  // order.
  for (const auto& [name, sources] : csp.items()) {
    b += "  config.security_policy.directives.push_back({" + quoted(name) + ", " +
         string_list(sources, "csp." + name) + "});\n";
  }

  const auto& build = app.at("build");
  b += "  config.build = {" + quoted(text_at(build, "frontendDist", "build")) + ", " +
       quoted(text_at(build, "devUrl", "build")) + "};\n";
  const auto& bundle = app.at("bundle");
  // The values in these brace lists are positional: swapping publisher and description would still
  // compile, as both are strings.
  b += "  config.bundle = {" + string_list(bundle.at("icon"), "bundle.icon") + ", " +
       quoted(text_at(bundle, "publisher", "bundle")) + ", " +
       quoted(text_at(bundle, "shortDescription", "bundle")) + "};\n";

  const auto& updater = app.at("plugins").at("updater");
  const auto pubkey = text_at(updater, "pubkey", "plugins.updater");
  b += "  config.updater = {" + string_list(updater.at("endpoints"), "updater.endpoints") + ", " +
       quoted(pubkey) + ", " +
       quoted(text_at(updater.at("windows"), "installMode", "updater.windows")) + ", " +
       byte_count(updater, "maxDownloadBytes", "plugins.updater") + "};\n";

  b += "  context.package = {" + quoted(text_at(package, "name", "package-info.json")) + ", " +
       quoted(text_at(package, "version", "package-info.json")) + ", " +
       quoted(text_at(package, "authors", "package-info.json")) + ", " +
       quoted(text_at(package, "description", "package-info.json")) + "};\n";

  // The icon is embedded as raw pixels, 32 * 32 * 4 = 4096 bytes, not as a PNG.
  const auto icon = icon_pixels(config_dir / "icons" / "32x32.png");
  source.definitions += "const char kDefaultRgbaImage[] = " + bytes_literal(icon) + ";\n";
  // The array is initialised from string literals and so ends in an extra NUL: sizeof is 4097, and
  // the - 1 brings it back to the pixel bytes.
  b += "  context.default_window_icon = {" + std::to_string(kIconSide) + ", " +
       std::to_string(kIconSide) +
       ", {reinterpret_cast<const std::uint8_t*>(kDefaultRgbaImage), "
       "sizeof(kDefaultRgbaImage) - 1}};\n";
  return source;
}

}  // namespace tavlo::tools
