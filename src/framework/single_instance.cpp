#include "framework/single_instance.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/app.hpp"

namespace tavlo::framework {
namespace {

constexpr char kSeparator = '|';
// Said on standard error when the guard cannot do its part; the program still starts.
constexpr std::string_view kLockUnusable =
    "cannot use the single-instance lock, starting as an ordinary instance: ";
constexpr std::string_view kRunningUnreachable =
    "cannot hand over to the running instance, starting as an ordinary instance: ";
constexpr std::string_view kEndpointUnavailable =
    "later starts cannot hand over to this instance: ";

void report(std::string_view what, std::string_view why) {
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(why.size()), why.data());
  std::fflush(stderr);
}

std::string current_directory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

// Nothing of this process was shown or saved yet: end it without the exit sequence, which would
// write the window state over the running process's.
[[noreturn]] void end_second_start() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

std::string encode_hand_off(const SecondStart& start) {
  std::string data = start.cwd;
  data += kSeparator;
  for (std::size_t i = 0; i < start.args.size(); ++i) {
    if (i > 0) data += kSeparator;
    data += start.args[i];
  }
  data += '\0';
  return data;
}

SecondStart decode_hand_off(std::string_view data) {
  if (!data.empty() && data.back() == '\0') data.remove_suffix(1);
  SecondStart start;
  const auto bar = data.find(kSeparator);
  start.cwd = std::string(data.substr(0, bar));
  if (bar == std::string_view::npos) return start;
  auto rest = data.substr(bar + 1);
  while (true) {
    const auto next = rest.find(kSeparator);
    start.args.emplace_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return start;
}

// A task that outlives the plugin finds it closing instead of a dangling pointer.
struct HandOffState {
  std::mutex mutex;
  std::condition_variable handled;
  std::uint64_t posted = 0;
  std::uint64_t done = 0;
  bool closing = false;
};

SingleInstancePlugin::SingleInstancePlugin(SecondInstanceHandler on_second_instance)
    : on_second_instance_(std::move(on_second_instance)),
      state_(std::make_shared<HandOffState>()) {}

SingleInstancePlugin::~SingleInstancePlugin() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->handled.notify_all();
  }
  // Joins the listener, which no longer waits for the event loop.
  lock_.reset();
}

Result<void> SingleInstancePlugin::initialize(App& app) {
  const std::string& identifier = app.config().identifier;
  auto lock = app.platform().create_instance_lock();
  if (!lock) return {};
  const HandOffEndpoint endpoint{identifier + std::string(kHandOffClassSuffix),
                                 identifier + std::string(kHandOffTitleSuffix)};
  // A lock that cannot be asked (or that another user planted) leaves this an ordinary instance
  // rather than no instance: refusing to start would let anyone who can write there keep this
  // user's program from running.
  auto outcome = lock->acquire(identifier + std::string(kInstanceLockSuffix));
  if (!outcome) {
    report(kLockUnusable, outcome.error());
    return {};
  }
  const auto grace_ends = std::chrono::steady_clock::now() + kHandOffGracePeriod;
  while (*outcome == LockOutcome::HeldElsewhere) {
    const SecondStart start{current_directory(), app.platform().command_line()};
    auto sent = lock->send(endpoint, kHandOffDataId, encode_hand_off(start));
    if (sent && *sent == SendOutcome::Delivered) end_second_start();
    // An endpoint that is not this user's is as good as none, but worth a word.
    if (!sent) report(kRunningUnreachable, sent.error());
    // The running process takes no messages: go on without the lock and without an endpoint.
    if (!sent || std::chrono::steady_clock::now() >= grace_ends) return {};
    std::this_thread::sleep_for(kHandOffRetryInterval);
    // The holder may have ended meanwhile; then this start is the first.
    outcome = lock->acquire(identifier + std::string(kInstanceLockSuffix));
    if (!outcome) {
      report(kLockUnusable, outcome.error());
      return {};
    }
  }
  // Without an endpoint the lock is still kept: later starts then find no endpoint and go on as
  // ordinary instances, which releasing the lock would not change.
  if (auto listening = lock->listen(endpoint,
                                    [this, &app](std::uint32_t data_id, const std::string& data) {
                                      receive(app, data_id, data);
                                    });
      !listening) {
    report(kEndpointUnavailable, listening.error());
  }
  lock_ = std::move(lock);
  return {};
}

void SingleInstancePlugin::receive(App& app, std::uint32_t data_id, std::string_view data) {
  if (data_id != kHandOffDataId) return;
  auto state = state_;
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(state->mutex);
    if (state->closing) return;
    ticket = ++state->posted;
  }
  app.platform().post([this, &app, state, ticket, start = decode_hand_off(data)] {
    bool closing = false;
    {
      std::lock_guard lock(state->mutex);
      closing = state->closing;
    }
    if (!closing && on_second_instance_) on_second_instance_(app, start.args, start.cwd);
    std::lock_guard lock(state->mutex);
    state->done = std::max(state->done, ticket);
    state->handled.notify_all();
  });
  std::unique_lock lock(state->mutex);
  state->handled.wait_for(lock, kHandOffHandlingTimeout,
                          [&] { return state->closing || state->done >= ticket; });
}

}  // namespace tavlo::framework
