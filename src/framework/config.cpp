#include "framework/config.hpp"

#include <charconv>
#include <system_error>

namespace tavlo::framework {

std::string policy_text(const SecurityPolicy& policy) {
  std::string text;
  for (const auto& directive : policy.directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] { return fail("invalid semantic version \"" + std::string(text) + "\""); };
  std::string_view rest = text.substr(0, text.find('+'));
  SemanticVersion version;
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (version.pre_release.empty()) return invalid();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((dot == std::string_view::npos) != (i == 2)) return invalid();
    const auto part = rest.substr(0, dot);
    if (part.empty() || (part.size() > 1 && part.front() == '0')) return invalid();
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *parts[i]);
    if (error != std::errc{} || end != part.data() + part.size()) return invalid();
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return version;
}

const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  for (const auto& window : config.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace tavlo::framework
