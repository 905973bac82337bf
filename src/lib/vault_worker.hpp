#pragma once

// Runs the vault's credential-store calls on a thread of their own, one at a time in the order
// they were asked, so a store that blocks (a keyring waiting at its unlock prompt, a Secret
// Service that never answers) never holds up the event loop, and the program still answers a
// termination signal. At the timeout a call still waiting is dropped unrun and answers that the
// storage could not be reached (never that nothing is stored); a call still running is cancelled
// and answers with what it did: done when the store carried it out after all (it may already have
// had it), else the same failure. Only a call that does not stop within the grace after its cancel
// is answered with the failure without waiting for it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/invocation.hpp"
#include "lib/credential_store.hpp"

namespace tavlo {

// Long enough to type a password at the keyring's unlock prompt; a service that hangs is given up
// on after it. (D-Bus itself gives up on a single unanswered call after 25 seconds.)
inline constexpr std::chrono::milliseconds kVaultTimeout = std::chrono::seconds(60);
// A cancelled call of the Secret Service returns at once; this only bounds one that never does.
inline constexpr std::chrono::milliseconds kVaultCancelGrace = std::chrono::seconds(5);

// The detail of the no-access failure after `timeout`, e.g. "no answer within 60 seconds".
[[nodiscard]] std::string vault_timeout_detail(std::chrono::milliseconds timeout);
inline constexpr std::string_view kVaultClosingDetail = "the application is closing";

class VaultWorker {
 public:
  // One store call, made on the worker thread; it ends early once `cancellation` is cancelled.
  using Job = std::function<framework::Reply(Cancellation& cancellation)>;

  explicit VaultWorker(std::chrono::milliseconds timeout = kVaultTimeout,
                       std::chrono::milliseconds grace = kVaultCancelGrace);
  VaultWorker(const VaultWorker&) = delete;
  VaultWorker& operator=(const VaultWorker&) = delete;
  // Answers what is still waiting, cancels the running call and waits for it to return.
  ~VaultWorker();

  // Queues `job`; `responder` gets its reply, or the no-access failure when it was given up on. The
  // answer comes from the worker's threads, never from within submit() unless the job cannot be
  // queued.
  void submit(Job job, const framework::Responder& responder);

 private:
  struct Task;

  void work();
  void watch();

  const std::chrono::milliseconds timeout_;
  const std::chrono::milliseconds grace_;
  std::mutex mutex_;
  std::condition_variable work_wake_;
  std::condition_variable watch_wake_;
  std::deque<std::shared_ptr<Task>> queue_;
  std::shared_ptr<Task> running_;
  bool stopping_ = false;
  // Started with the first call, so a program that never reads the vault runs no extra threads.
  std::thread worker_;
  std::thread watchdog_;
};

}  // namespace tavlo
