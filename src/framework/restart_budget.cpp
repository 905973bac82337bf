/*
 * Keeps a sliding window: restarts a full period old drop out first, and a refused one is not
 * recorded.
 */
#include "framework/restart_budget.hpp"

namespace tavlo::framework {

RestartBudget::RestartBudget(std::size_t restarts, Clock::duration period)
    : restarts_(restarts), period_(period) {}

bool RestartBudget::take(Clock::time_point now) {
  while (!taken_.empty() && now - taken_.front() >= period_) taken_.pop_front();
  if (taken_.size() >= restarts_) return false;
  taken_.push_back(now);
  return true;
}

}  // namespace tavlo::framework
