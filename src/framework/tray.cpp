/*
 * Stops at the first broken rule and names it in the error.
 */
#include "framework/tray.hpp"

#include <cstdint>
#include <set>

namespace tavlo::framework {

Result<void> validate_tray_config(const TrayConfig& config) {
  if (config.id.empty()) return fail("a tray icon needs an id");
  std::set<std::string_view> ids;
  for (const auto& item : config.menu) {
    if (item.id.empty()) return fail("menu item `" + item.text + "` has no id");
    if (!ids.insert(item.id).second) return fail("menu item id `" + item.id + "` is used twice");
  }
  if (config.icon) {
    // The size is computed in 64 bits; a 16 by 16 icon must bring 16 * 16 * 4 = 1024 bytes. Zero
    // sides are refused separately, because empty pixels would match them.
    const auto expected = std::uint64_t{config.icon->width} * config.icon->height * 4;
    if (config.icon->width == 0 || config.icon->height == 0 ||
        config.icon->rgba.size() != expected) {
      return fail("the tray icon's pixels do not match its size");
    }
  }
  return {};
}

}  // namespace tavlo::framework
