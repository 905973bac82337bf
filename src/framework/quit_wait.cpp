/*
 * Keeps the set of pages still to answer before a quit: begin() fills it, answer() shrinks it, and
 * the last answer or expire(), whichever comes first, releases the quit for good.
 */
#include "framework/quit_wait.hpp"

namespace tavlo::framework {

bool QuitWait::begin(const std::vector<std::string>& listening) {
  if (phase_ != Phase::Idle) return false;
  // A set, so a label listed twice is awaited once.
  awaited_ = {listening.begin(), listening.end()};
  phase_ = awaited_.empty() ? Phase::Released : Phase::Waiting;
  return phase_ == Phase::Released;
}

bool QuitWait::answer(std::string_view label) {
  if (phase_ != Phase::Waiting) return false;
  const auto found = awaited_.find(label);
  if (found == awaited_.end()) return false;
  awaited_.erase(found);
  if (!awaited_.empty()) return false;
  phase_ = Phase::Released;
  return true;
}

bool QuitWait::expire() {
  if (phase_ != Phase::Waiting) return false;
  awaited_.clear();
  phase_ = Phase::Released;
  return true;
}

}  // namespace tavlo::framework
