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
};

std::string vault_timeout_detail(std::chrono::milliseconds timeout) {
  if (timeout.count() % 1000 == 0) {
    return "no answer within " + std::to_string(timeout.count() / 1000) + " seconds";
  }
  return "no answer within " + std::to_string(timeout.count()) + " milliseconds";
}

VaultWorker::VaultWorker(std::chrono::milliseconds timeout) : timeout_(timeout) {}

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
    running->responder.answer(no_access(std::string(kVaultClosingDetail)));
    running->cancellation.cancel();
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
    task->responder.answer(std::move(reply));
    lock.lock();
    running_.reset();
  }
}

void VaultWorker::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    std::optional<std::chrono::steady_clock::time_point> earliest;
    const auto consider = [&](const std::shared_ptr<Task>& task) {
      if (task && !task->responder.answered() && (!earliest || task->deadline < *earliest)) {
        earliest = task->deadline;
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
    std::vector<std::shared_ptr<Task>> expired;
    const auto is_expired = [&](const std::shared_ptr<Task>& task) {
      return task && !task->responder.answered() && task->deadline <= now;
    };
    if (is_expired(running_)) expired.push_back(running_);
    std::erase_if(queue_, [&](const std::shared_ptr<Task>& task) {
      if (!is_expired(task)) return false;
      expired.push_back(task);
      return true;
    });
    lock.unlock();
    // The timeout is the answer; the cancelled call's own failure comes after it and is ignored.
    for (const auto& task : expired) {
      task->responder.answer(no_access(vault_timeout_detail(timeout_)));
      task->cancellation.cancel();
    }
    lock.lock();
  }
}

}  // namespace tavlo
