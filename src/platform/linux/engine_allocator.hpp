#pragma once

// The web engine's processes (page, network) inherit the shell's environment. Their C allocator
// by default raises the size it maps afresh each time a large block is freed, and keeps up to
// twice that much free at the top of its heap: a signed-in window's page process held about 7 MB
// it no longer used. Fixed thresholds hand such memory back. The engine keeps its own objects in
// its own allocator: scrolling and hovering the chat list made no more mappings and took the same
// CPU with them. A user's own allocator thresholds are left as they are, and applications the
// shell opens get the user's environment back.

#include <optional>
#include <string>
#include <string_view>

namespace tavlo::platform {

inline constexpr const char* kAllocatorTunablesVariable = "GLIBC_TUNABLES";

/** The engine's allocator tunables, added to `existing`; nullopt when the user chose thresholds. */
[[nodiscard]] inline std::optional<std::string> engine_allocator_tunables(
    std::string_view existing) {
  constexpr std::string_view kThresholds =
      "glibc.malloc.trim_threshold=131072:glibc.malloc.mmap_threshold=131072";
  if (existing.find("glibc.malloc.trim_threshold=") != std::string_view::npos ||
      existing.find("glibc.malloc.mmap_threshold=") != std::string_view::npos) {
    return std::nullopt;
  }
  if (existing.empty()) return std::string(kThresholds);
  return std::string(existing) + ":" + std::string(kThresholds);
}

/**
 * Gives the engine's processes their allocator thresholds. Call first in main, before any thread
 * starts: the environment may not change while another thread reads it.
 */
void give_engine_allocator_tunables();

/** The variable as the user had it before the shell changed it: nullopt when it was unset. */
[[nodiscard]] std::optional<std::string> user_allocator_tunables();

}  // namespace tavlo::platform
