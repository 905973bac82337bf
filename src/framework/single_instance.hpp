#pragma once

// Keeps the application to one running process: a second start hands its working directory and
// arguments to the first and ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/instance_lock.hpp"
#include "framework/plugin.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// Names built from the application identifier.
inline constexpr std::string_view kInstanceLockSuffix = "-sim";
inline constexpr std::string_view kHandOffClassSuffix = "-sic";
inline constexpr std::string_view kHandOffTitleSuffix = "-siw";
// The data id of a hand-off message; messages with any other id are ignored.
inline constexpr std::uint32_t kHandOffDataId = 1542;
// How long the first process's listener waits for the event loop to handle one hand-off.
inline constexpr std::chrono::seconds kHandOffHandlingTimeout{10};
// Two starts at the same instant: the holder may not listen yet when the other asks. The other
// keeps asking this long (or until the lock comes free) before it goes on as an ordinary
// instance.
inline constexpr std::chrono::milliseconds kHandOffGracePeriod{3000};
inline constexpr std::chrono::milliseconds kHandOffRetryInterval{25};

// What a second start hands over.
struct SecondStart {
  std::string cwd;
  std::vector<std::string> args;  // the program path first
  bool operator==(const SecondStart&) const = default;
};

// The hand-off data: cwd, "|", the arguments joined by "|", then a NUL. The format keeps no
// escape, so a "|" inside the cwd or an argument splits it on the receiving side.
[[nodiscard]] std::string encode_hand_off(const SecondStart& start);
// The inverse, splitting at the first "|" and then at every "|"; a trailing NUL is dropped.
[[nodiscard]] SecondStart decode_hand_off(std::string_view data);

using SecondInstanceHandler =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

// Shared by the plugin, its listener and the tasks the listener posts to the event loop.
struct HandOffState;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceHandler on_second_instance);
  SingleInstancePlugin(const SingleInstancePlugin&) = delete;
  SingleInstancePlugin& operator=(const SingleInstancePlugin&) = delete;
  ~SingleInstancePlugin() override;

  [[nodiscard]] std::string_view name() const override { return "single-instance"; }
  // Takes the lock, or hands over to the running process and ends this one with code 0.
  Result<void> initialize(App& app) override;

  // Whether this process holds the lock and takes hand-offs.
  [[nodiscard]] bool is_first_instance() const { return lock_ != nullptr; }

 private:
  void receive(App& app, std::uint32_t data_id, std::string_view data);

  SecondInstanceHandler on_second_instance_;
  std::shared_ptr<HandOffState> state_;
  std::unique_ptr<InstanceLock> lock_;
};

}  // namespace tavlo::framework
