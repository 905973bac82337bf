// The allocator settings handed to the engine's helper processes.

#include "platform/linux/heap_tunables.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavlo::platform {
namespace {

TEST(HeapTunables, OursComeFirstAndTheUsersOwnSettingsStayLastSoTheyWin) {
  const std::string ours =
      "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=131072:"
      "glibc.malloc.trim_threshold=131072";
  struct Case {
    std::string what;
    std::optional<std::string_view> existing;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, ours},
      {"set but empty", std::string_view(""), ours},
      {"the user's own threshold", std::string_view("glibc.malloc.mmap_threshold=65536"),
       ours + ":glibc.malloc.mmap_threshold=65536"},
      {"an unrelated tunable", std::string_view("glibc.cpu.hwcaps=-AVX2"),
       ours + ":glibc.cpu.hwcaps=-AVX2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(heap_tunables(c.existing), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tavlo::platform
