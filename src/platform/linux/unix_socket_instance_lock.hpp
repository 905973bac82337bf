#pragma once

// The single-instance lock on Linux: an flock on a file named after the lock, and a Unix socket
// as the hand-off endpoint, both in the user's runtime directory. The kernel drops the flock
// when a process dies, so a killed first process never blocks the next start.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

#include "framework/file_descriptor.hpp"
#include "framework/instance_lock.hpp"

namespace tavlo::platform {

// Larger than any command line the system allows.
inline constexpr std::size_t kMaxHandOffBytes = std::size_t{8} << 20U;
// A sender that stalls mid-message does not hold the listener longer than this.
inline constexpr std::chrono::seconds kHandOffReadTimeout{5};
// How long a second start waits for the running process to confirm it handled the hand-off.
inline constexpr std::chrono::seconds kHandOffReplyTimeout{15};

class UnixSocketInstanceLock final : public framework::InstanceLock {
 public:
  explicit UnixSocketInstanceLock(std::filesystem::path runtime_dir);
  UnixSocketInstanceLock(const UnixSocketInstanceLock&) = delete;
  UnixSocketInstanceLock& operator=(const UnixSocketInstanceLock&) = delete;
  ~UnixSocketInstanceLock() override;

  Result<framework::LockOutcome> acquire(std::string_view name) override;
  Result<void> listen(const framework::HandOffEndpoint& endpoint,
                      framework::HandOffReceiver receiver) override;
  Result<framework::SendOutcome> send(const framework::HandOffEndpoint& endpoint,
                                      std::uint32_t data_id, std::string_view data) override;

  // The socket of an endpoint: <runtime>/<class name>/<title>.
  [[nodiscard]] std::filesystem::path socket_path(const framework::HandOffEndpoint& endpoint) const;

 private:
  void serve();
  void serve_one(int connection);

  std::filesystem::path runtime_dir_;
  framework::FileDescriptor lock_file_;
  framework::FileDescriptor listener_;
  framework::FileDescriptor wake_read_;
  framework::FileDescriptor wake_write_;
  std::filesystem::path bound_path_;
  framework::HandOffReceiver receiver_;
  std::thread thread_;
};

}  // namespace tavlo::platform
