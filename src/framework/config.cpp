/*
 * Writes the policy out as one line and finds a window's settings by label; both functions only
 * read the configuration they are given.
 */
#include "framework/config.hpp"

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

const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  for (const auto& window : config.windows) {
    // Points into `config`, so it must not outlive it.
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace tavlo::framework
