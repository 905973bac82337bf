#pragma once

// The start-up thread: builds the generated context on a thread with a large stack while the
// main thread waits for it.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/context.hpp"
#include "framework/result.hpp"

namespace tavlo {

inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
// Thread names are at most 15 characters on Linux.
inline constexpr std::string_view kStartupThreadName = "context-builder";

// How the start-up thread ended: with the context, or by a fatal error (its report).
struct StartupOutcome {
  std::optional<framework::Context> context;
  std::string panic_report;
};

// Runs `body` on a new thread of `stack_bytes`, named `name`, and waits for it. Fails with the
// system's description when the thread cannot be created.
using StartupThreadSpawner = std::function<Result<StartupOutcome>(
    std::string_view name, std::size_t stack_bytes, std::function<framework::Context()> body)>;

[[nodiscard]] Result<StartupOutcome> spawn_and_join(std::string_view name, std::size_t stack_bytes,
                                                    std::function<framework::Context()> body);

}  // namespace tavlo
