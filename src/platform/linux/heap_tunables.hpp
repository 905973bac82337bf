#pragma once

// How the C library's allocator keeps memory in this process and in the engine's helper processes
// (web, network), which inherit the environment. Its default raises the size served from fresh
// mappings after every large block freed, so the large, short-lived buffers of start-up (decoded
// assets, images, fonts) end up in heaps that keep their pages once the buffers are freed; a
// fixed threshold returns them: about 10 MB less for the whole tree of an idle signed-in window.
// Programs opened for the user get the environment as the user had it.

#include <string>
#include <string_view>

namespace tavlo::platform {

inline constexpr int kHeapArenaMax = 2;
inline constexpr int kHeapMmapThreshold = 128 * 1024;
inline constexpr int kHeapTrimThreshold = 128 * 1024;
inline constexpr std::string_view kHeapTunablesVariable = "GLIBC_TUNABLES";

[[nodiscard]] inline std::string own_heap_tunables() {
  return "glibc.malloc.arena_max=" + std::to_string(kHeapArenaMax) +
         ":glibc.malloc.mmap_threshold=" + std::to_string(kHeapMmapThreshold) +
         ":glibc.malloc.trim_threshold=" + std::to_string(kHeapTrimThreshold);
}

// The user's own part of the variable: without ours in front, which a restart of this program
// inherits from the process it replaces.
[[nodiscard]] inline std::string users_heap_tunables(std::string_view value) {
  const std::string ours = own_heap_tunables();
  if (!value.starts_with(ours)) return std::string(value);
  value.remove_prefix(ours.size());
  if (value.starts_with(':')) value.remove_prefix(1);
  return std::string(value);
}

// The variable for the helper processes: ours first, so that whatever the user set comes later
// and wins.
[[nodiscard]] inline std::string heap_tunables(std::string_view value) {
  const std::string users = users_heap_tunables(value);
  return users.empty() ? own_heap_tunables() : own_heap_tunables() + ":" + users;
}

}  // namespace tavlo::platform
