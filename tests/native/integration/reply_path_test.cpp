// The page-to-shell channel under load, in real WebKitGTK windows: thousands of commands, half
// answered at once on the loop and half later from a worker thread, all come back to the page
// with the right value, and the process is still alive afterwards. Building each reply in a
// fresh JavaScript context used to corrupt the engine's heap here within a few hundred replies.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "support/page_harness.hpp"

namespace tavlo {
namespace {

using framework::Json;
using testing::PageHarness;

constexpr int kCommands = 10000;
constexpr std::string_view kEcho = "echo";

// Answers the responders it is given from its own thread, in order.
class LateAnswerer {
 public:
  LateAnswerer() : worker_([this] { drain(); }) {}
  LateAnswerer(const LateAnswerer&) = delete;
  LateAnswerer& operator=(const LateAnswerer&) = delete;
  ~LateAnswerer() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }

  void answer_later(framework::Responder responder, Json value) {
    {
      const std::lock_guard lock(mutex_);
      queue_.emplace_back(std::move(responder), std::move(value));
    }
    wake_.notify_one();
  }

 private:
  void drain() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto [responder, value] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      responder.resolve(std::move(value));
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<framework::Responder, Json>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

TEST(ReplyPath, TenThousandRepliesHalfFromAWorkerAllArriveAndTheProcessLives) {
  LateAnswerer late;
  std::atomic<int> answered_later{0};
  PageHarness page({}, [&](framework::App&, const framework::Invocation& invocation) {
    if (invocation.command != kEcho) return false;
    const int n = invocation.args.value("n", -1);
    Json answer = {{"n", n}, {"text", "javob " + std::to_string(n)}};
    if (n % 2 == 0) {
      invocation.responder.resolve(std::move(answer));
    } else {
      ++answered_later;
      late.answer_later(invocation.responder, std::move(answer));
    }
    return true;
  });
  ASSERT_NE(page.main, nullptr);

  // Batches keep the page's own queue small; every answer is checked against its request.
  page.run(R"JS((async () => {
    const shell = window.__TAVLO_SHELL__;
    let right = 0, wrong = 0, failed = 0;
    for (let start = 0; start < )JS" +
           std::to_string(kCommands) + R"JS(; start += 250) {
      const batch = [];
      for (let n = start; n < start + 250; ++n) {
        batch.push(shell.invoke("echo", { n }).then(
          (value) => (value.n === n && value.text === "javob " + n ? ++right : ++wrong),
          () => ++failed));
      }
      await Promise.all(batch);
    }
    shell.invoke("report", { right, wrong, failed });
  })())JS");

  // Late readiness reports of the harness may still arrive: wait for the outcome itself.
  const auto outcome_report = [&]() -> const Json* {
    for (const auto& report : page.reports) {
      if (report.contains("right")) return &report;
    }
    return nullptr;
  };
  ASSERT_TRUE(testing::eventually(
      [&] {
        PageHarness::pump();
        return outcome_report() != nullptr;
      },
      std::chrono::minutes(4)))
      << "the answers never all came back";
  const Json& outcome = *outcome_report();
  EXPECT_EQ(outcome["right"], kCommands);
  EXPECT_EQ(outcome["wrong"], 0);
  EXPECT_EQ(outcome["failed"], 0);
  EXPECT_EQ(answered_later.load(), kCommands / 2);

  // Still alive and still answering after the storm.
  const Json after = page.invoke(std::string(kEcho), {{"n", 2}});
  EXPECT_EQ(after["ok"], true);
  EXPECT_EQ(after["value"]["n"], 2);
}

}  // namespace
}  // namespace tavlo
