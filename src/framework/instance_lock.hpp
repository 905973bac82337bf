#pragma once

// The port behind the single-instance guard: a named lock, and the hand-off channel between a
// second start and the process that holds the lock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

// Where a running first process takes hand-offs: named by a class and a title.
struct HandOffEndpoint {
  std::string class_name;
  std::string title;
};

enum class LockOutcome { Acquired, HeldElsewhere };
enum class SendOutcome { Delivered, NoEndpoint };

// Called for each message a second start sends; the sender waits until it returns.
using HandOffReceiver = std::function<void(std::uint32_t data_id, std::string data)>;

// The lock is held for the life of the object.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;

  // Takes the lock `name`; HeldElsewhere when another process holds it.
  [[nodiscard]] virtual Result<LockOutcome> acquire(std::string_view name) = 0;
  // First process: opens the endpoint. `receiver` runs on a thread of the lock's own, one
  // message at a time.
  [[nodiscard]] virtual Result<void> listen(const HandOffEndpoint& endpoint,
                                            HandOffReceiver receiver) = 0;
  // Second start: sends one message to the endpoint and waits until it was handled.
  // NoEndpoint when nothing takes messages there.
  [[nodiscard]] virtual Result<SendOutcome> send(const HandOffEndpoint& endpoint,
                                                 std::uint32_t data_id, std::string_view data) = 0;
};

}  // namespace tavlo::framework
