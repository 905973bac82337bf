#include "lib/vault_worker.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/vault.hpp"

namespace tavlo {

namespace {

constexpr std::string_view kNoThreadDetail = "cannot start a thread to reach it: ";

framework::Reply no_access(std::string detail) {
  return fail(display_text(CredentialError::no_storage_access(std::move(detail))));
}

}  // namespace

struct VaultWorker::Task {
  Task(Job j, framework::Responder r, std::chrono::steady_clock::time_point d)
      : job(std::move(j)), responder(std::move(r)), deadline(d) {}

  Job job;
  framework::Responder responder;
  std::chrono::steady_clock::time_point deadline;
  Cancellation cancellation;
  // Cancelled at its deadline while running; it answers itself, with what it did, unless it is
  // still running at deadline + grace. Under the worker's mutex.
  bool given_up = false;
};

std::string vault_timeout_detail(std::chrono::milliseconds timeout) {
  if (timeout.count() % 1000 == 0) {
    return "no answer within " + std::to_string(timeout.count() / 1000) + " seconds";
  }
  return "no answer within " + std::to_string(timeout.count()) + " milliseconds";
}

VaultWorker::VaultWorker(std::chrono::milliseconds timeout, std::chrono::milliseconds grace)
    : timeout_(timeout), grace_(grace) {}

VaultWorker::~VaultWorker() {
  std::deque<std::shared_ptr<Task>> waiting;
  std::shared_ptr<Task> running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting.swap(queue_);
    running = running_;
  }
  work_wake_.notify_all();
  watch_wake_.notify_all();
  for (const auto& task : waiting)
    task->responder.answer(no_access(std::string(kVaultClosingDetail)));
  if (running) {
    running->cancellation.cancel();
    running->responder.answer(no_access(std::string(kVaultClosingDetail)));
  }
  if (worker_.joinable()) worker_.join();
  if (watchdog_.joinable()) watchdog_.join();
}

void VaultWorker::submit(Job job, const framework::Responder& responder) {
  auto task = std::make_shared<Task>(std::move(job), responder,
                                     std::chrono::steady_clock::now() + timeout_);
  {
    std::unique_lock lock(mutex_);
    if (stopping_) {
      lock.unlock();
      responder.answer(no_access(std::string(kVaultClosingDetail)));
      return;
    }
    try {
      if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
      if (!watchdog_.joinable()) watchdog_ = std::thread([this] { watch(); });
    } catch (const std::system_error& error) {
      // Without its watchdog a call could block for good, so none is made.
      lock.unlock();
      responder.answer(no_access(std::string(kNoThreadDetail) + error.what()));
      return;
    }
    queue_.push_back(std::move(task));
  }
  work_wake_.notify_one();
  watch_wake_.notify_one();
}

void VaultWorker::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    // Its deadline passed while it waited: it was answered and must not run late.
    if (task->responder.answered()) continue;
    running_ = task;
    lock.unlock();
    auto reply = task->job(task->cancellation);
    lock.lock();
    running_.reset();
    const bool given_up = task->given_up;
    lock.unlock();
    if (given_up) {
      // Done despite the cancel: the page learns it was done, not that the store was out of reach.
      task->responder.answer(reply.ok() ? std::move(reply)
                                        : no_access(vault_timeout_detail(timeout_)));
    } else if (!task->cancellation.cancelled()) {
      // Otherwise cancelled on closing, and answered so there.
      task->responder.answer(std::move(reply));
    }
    lock.lock();
  }
}

void VaultWorker::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto due = [&](const Task& task) {
      return task.given_up ? task.deadline + grace_ : task.deadline;
    };
    std::optional<std::chrono::steady_clock::time_point> earliest;
    const auto consider = [&](const std::shared_ptr<Task>& task) {
      if (task && !task->responder.answered() && (!earliest || due(*task) < *earliest)) {
        earliest = due(*task);
      }
    };
    consider(running_);
    for (const auto& task : queue_) consider(task);
    if (!earliest) {
      watch_wake_.wait(lock);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < *earliest) {
      watch_wake_.wait_until(lock, *earliest);
      continue;
    }
    const auto is_expired = [&](const std::shared_ptr<Task>& task) {
      return task && !task->responder.answered() && due(*task) <= now;
    };
    std::vector<std::shared_ptr<Task>> expired;
    if (is_expired(running_)) {
      if (running_->given_up) {
        // It did not stop when cancelled: the page is not kept waiting for it any longer.
        expired.push_back(running_);
      } else {
        running_->given_up = true;
        running_->cancellation.cancel();
      }
    }
    std::erase_if(queue_, [&](const std::shared_ptr<Task>& task) {
      if (!is_expired(task)) return false;
      expired.push_back(task);
      return true;
    });
    // Cancelled before the page hears of the timeout: a waiting call must never run after it has.
    for (const auto& task : expired) task->cancellation.cancel();
    lock.unlock();
    for (const auto& task : expired)
      task->responder.answer(no_access(vault_timeout_detail(timeout_)));
    lock.lock();
  }
}

}  // namespace tavlo
