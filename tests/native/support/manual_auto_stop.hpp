#pragma once

// An AutoStopHost on a manual clock: auto-stop threads are real threads, but their sleeps end
// only when the test advances the clock past their deadline.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ringtone/ringtone.hpp"

namespace tavlo::testing {

class ManualAutoStop {
 public:
  using Duration = std::chrono::milliseconds;

  ManualAutoStop() = default;
  ManualAutoStop(const ManualAutoStop&) = delete;
  ManualAutoStop& operator=(const ManualAutoStop&) = delete;
  ~ManualAutoStop() { finish(); }

  [[nodiscard]] ringtone::AutoStopHost host() {
    return ringtone::AutoStopHost{
        .sleep_for = [this](Duration delay) { sleep_for(delay); },
        .spawn_detached = [this](std::function<void()> task) { return spawn(std::move(task)); },
    };
  }

  // Moves the clock on and waits until every thread whose sleep ended has run to its end or to
  // its next sleep. Threads just started fall asleep first, as they would at once in real time.
  void advance(Duration by) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return settled(); });
    now_ += by;
    changed_.notify_all();
    changed_.wait(lock, [&] { return settled(); });
  }

  // Waits until every started thread is asleep or done.
  void settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return settled(); });
  }

  [[nodiscard]] int threads_started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

  // Wakes every sleeper and joins every thread; call before what the threads use goes away.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      finishing_ = true;
      changed_.notify_all();
    }
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

  std::atomic<bool> refuse_threads{false};

 private:
  void sleep_for(Duration delay) {
    std::unique_lock lock(mutex_);
    const Duration deadline = now_ + delay;
    auto mine = deadlines_.insert(deadline);
    changed_.notify_all();
    changed_.wait(lock, [&] { return finishing_ || now_ >= deadline; });
    deadlines_.erase(mine);
  }

  bool spawn(std::function<void()> task) {
    if (refuse_threads) return false;
    std::lock_guard lock(mutex_);
    ++started_;
    threads_.emplace_back([this, task = std::move(task)] {
      task();
      std::lock_guard inner(mutex_);
      ++finished_;
      changed_.notify_all();
    });
    return true;
  }

  // Every thread is done or asleep with its deadline still ahead.
  bool settled() const {
    const auto asleep = std::count_if(deadlines_.begin(), deadlines_.end(),
                                      [&](Duration deadline) { return deadline > now_; });
    return started_ == finished_ + asleep;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  Duration now_{0};
  std::multiset<Duration> deadlines_;
  std::vector<std::thread> threads_;
  int started_ = 0;
  int finished_ = 0;
  bool finishing_ = false;
};

}  // namespace tavlo::testing
