#pragma once

// How the C library's allocator keeps memory in this process and in the engine's helper processes
// (web, network), which inherit the environment. Its default raises the size served from fresh
// mappings after every large block freed, so the large, short-lived buffers of start-up (decoded
// assets, images, fonts) end up in heaps that keep their pages once the buffers are freed; a
// fixed threshold returns them: about 10 MB less for the whole tree of an idle signed-in window.

#include <optional>
#include <string>
#include <string_view>

namespace tavlo::platform {

inline constexpr int kHeapArenaMax = 2;
inline constexpr int kHeapMmapThreshold = 128 * 1024;
inline constexpr int kHeapTrimThreshold = 128 * 1024;

// The GLIBC_TUNABLES value for the helper processes: ours first, so that whatever the user set
// already comes later and wins.
[[nodiscard]] inline std::string heap_tunables(std::optional<std::string_view> existing) {
  std::string value = "glibc.malloc.arena_max=" + std::to_string(kHeapArenaMax) +
                      ":glibc.malloc.mmap_threshold=" + std::to_string(kHeapMmapThreshold) +
                      ":glibc.malloc.trim_threshold=" + std::to_string(kHeapTrimThreshold);
  if (existing && !existing->empty()) {
    value += ':';
    value += *existing;
  }
  return value;
}

}  // namespace tavlo::platform
