#pragma once

// How often a window may bring its page back after the page's engine process ended (a crash, the
// memory limit, a kill). A page that takes its process down again as soon as it loads must not be
// reloaded for ever: past the budget the window stops and says so.

#include <chrono>
#include <cstddef>
#include <deque>

namespace tavlo::framework {

class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `restarts` within any `period`.
  RestartBudget(std::size_t restarts, Clock::duration period);

  // Whether a restart may happen at `now`; a restart allowed is counted against the budget.
  [[nodiscard]] bool take(Clock::time_point now);

 private:
  std::size_t restarts_;
  Clock::duration period_;
  std::deque<Clock::time_point> taken_;  // the restarts still inside the period, oldest first
};

// The budget of a window's page: three restarts in two minutes.
inline constexpr std::size_t kPageRestarts = 3;
inline constexpr std::chrono::seconds kPageRestartPeriod{120};

}  // namespace tavlo::framework
