// The allocator thresholds the engine's processes inherit, and a user's own settings kept.

#include "platform/linux/engine_allocator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavlo::platform {
namespace {

constexpr const char* kThresholds =
    "glibc.malloc.trim_threshold=131072:glibc.malloc.mmap_threshold=131072";

TEST(EngineAllocator, AddsThresholdsUnlessTheUserChoseAny) {
  struct Case {
    std::string existing;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"", kThresholds},
      {"glibc.malloc.arena_max=2", std::string("glibc.malloc.arena_max=2:") + kThresholds},
      {"glibc.malloc.trim_threshold=0", std::nullopt},
      {"glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=65536", std::nullopt},
      // Our own value, inherited by a relaunch, is not added twice.
      {kThresholds, std::nullopt},
  };
  for (const auto& [existing, expected] : cases) {
    EXPECT_EQ(engine_allocator_tunables(existing), expected) << existing;
  }
}

}  // namespace
}  // namespace tavlo::platform
