// The allocator settings handed to the engine's helper processes.

#include "platform/linux/heap_tunables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavlo::platform {
namespace {

// Compared as whole text below, so the order of the three settings matters as much as their
// values.
const std::string kOurs =
    "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=131072:"
    "glibc.malloc.trim_threshold=131072";

TEST(HeapTunables, OursComeFirstOnceAndTheUsersOwnStayLastSoTheyWin) {
  struct Case {
    std::string what;
    std::string inherited;
    std::string expected;
    std::string users;
  };
  // With a user's 65536, mmap_threshold appears twice, 131072 first and 65536 last, and the later
  // one counts. When the inherited text already starts with ours, the result equals the input, and
  // the user's part comes back without the joining colon.
  const Case cases[] = {
      {"nothing set", "", kOurs, ""},
      {"the user's own threshold", "glibc.malloc.mmap_threshold=65536",
       kOurs + ":glibc.malloc.mmap_threshold=65536", "glibc.malloc.mmap_threshold=65536"},
      {"a restart inheriting ours", kOurs, kOurs, ""},
      {"a restart inheriting ours and the user's", kOurs + ":glibc.cpu.hwcaps=-AVX2",
       kOurs + ":glibc.cpu.hwcaps=-AVX2", "glibc.cpu.hwcaps=-AVX2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(heap_tunables(c.inherited), c.expected) << c.what;
    EXPECT_EQ(users_heap_tunables(c.inherited), c.users) << c.what;
  }
}

}  // namespace
}  // namespace tavlo::platform
