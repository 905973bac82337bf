// A window whose page's engine process ends brings the page back a few times, then stops: a page
// that takes its process down as it loads must not be reloaded in a loop.

#include "framework/restart_budget.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tavlo {
namespace {

using framework::RestartBudget;
using std::chrono::seconds;

struct Timeline {
  std::string name;
  // When each process end came, from the first, and whether the page came back.
  std::vector<std::pair<seconds, bool>> ends;
};

TEST(RestartBudget, BringsThePageBackAFewTimesInAShortPeriodAndNoMore) {
  const std::vector<Timeline> timelines = {
      {"a crash loop stops after three restarts",
       {{seconds(0), true},
        {seconds(2), true},
        {seconds(4), true},
        {seconds(6), false},
        {seconds(8), false}}},
      {"three ends at the same moment, then a fourth",
       {{seconds(0), true}, {seconds(0), true}, {seconds(0), true}, {seconds(0), false}}},
      {"the oldest restart leaves the period at its very end",
       {{seconds(0), true},
        {seconds(10), true},
        {seconds(20), true},
        {seconds(119), false},
        {seconds(120), true},
        {seconds(121), false},
        {seconds(130), true}}},
      {"ends far apart always come back",
       {{seconds(0), true},
        {seconds(100), true},
        {seconds(200), true},
        {seconds(300), true},
        {seconds(400), true},
        {seconds(500), true}}},
      {"a refused end does not hold the budget longer",
       {{seconds(0), true},
        {seconds(1), true},
        {seconds(2), true},
        {seconds(60), false},
        {seconds(121), true},
        {seconds(122), true},
        {seconds(123), true},
        {seconds(124), false}}},
  };
  const auto start = RestartBudget::Clock::time_point{} + std::chrono::hours(1);
  for (const auto& [name, ends] : timelines) {
    RestartBudget budget(framework::kPageRestarts, framework::kPageRestartPeriod);
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const auto& [at, comes_back] = ends[i];
      EXPECT_EQ(budget.take(start + at), comes_back) << name << ", end " << i + 1;
    }
  }
}

}  // namespace
}  // namespace tavlo
