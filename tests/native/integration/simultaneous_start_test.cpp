// Two starts of the real program at the same instant: exactly one window, the second start hands
// over and ends with code 0, and the first still ends cleanly. A hand-off that arrived before the
// event loop ran used to create windows on the listener's thread, racing the main thread: some
// pairs deadlocked with no window and ignored SIGTERM, others crashed at exit.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;

// Pairs run side by side, each with a runtime directory (and so an instance lock) of its own.
constexpr int kBatches = 5;
constexpr int kPairsPerBatch = 10;

// The visible windows titled exactly "Tavlo" that belong to one process.
std::size_t visible_windows_of(pid_t pid) {
  std::istringstream found(testing::shell_output("xdotool search --all --onlyvisible --pid " +
                                                 std::to_string(pid) +
                                                 " --name '^Tavlo$' 2>/dev/null"));
  std::size_t count = 0;
  for (std::string line; std::getline(found, line);) count += line.empty() ? 0 : 1;
  return count;
}

struct Pair {
  explicit Pair(const std::filesystem::path& home) {
    // A short path: the hand-off socket's path must fit a socket address.
    char runtime_template[] = "/tmp/tavlo-rt.XXXXXX";
    runtime = mkdtemp(runtime_template);
    const std::map<std::string, std::string> env{{"XDG_DATA_HOME", (home / "data").string()},
                                                 {"XDG_RUNTIME_DIR", runtime}};
    a = std::make_unique<ChildProcess>(TAVLO_BINARY, std::vector<std::string>{}, env);
    b = std::make_unique<ChildProcess>(TAVLO_BINARY, std::vector<std::string>{}, env);
  }

  // One of the two handed over and ended; the other shows exactly one window.
  bool settled() {
    if (!a_exit) a_exit = a->wait_for(0ms);
    if (!b_exit) b_exit = b->wait_for(0ms);
    if (a_exit.has_value() == b_exit.has_value()) return false;
    return visible_windows_of(a->pid()) + visible_windows_of(b->pid()) == 1;
  }
  ChildProcess& running() { return a_exit ? *b : *a; }
  [[nodiscard]] std::string report() const {
    const auto state = [](const std::optional<int>& exit) {
      return exit ? "exit " + std::to_string(*exit) : std::string("running");
    };
    return state(a_exit) + " / " + state(b_exit) + "\n" + a->stderr_text() + b->stderr_text();
  }

  ~Pair() {
    a.reset();
    b.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  std::string runtime;
  std::unique_ptr<ChildProcess> a;
  std::unique_ptr<ChildProcess> b;
  std::optional<int> a_exit;
  std::optional<int> b_exit;
};

TEST(SimultaneousStart, EachOfFiftyPairsShowsOneWindowAndBothEndCleanly) {
  for (int batch = 0; batch < kBatches; ++batch) {
    testing::ScratchDir scratch("tavlo-simultaneous");
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int i = 0; i < kPairsPerBatch; ++i) {
      pairs.push_back(std::make_unique<Pair>(scratch.path() / std::to_string(i)));
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      SCOPED_TRACE("batch " + std::to_string(batch) + ", pair " + std::to_string(i));
      auto& pair = *pairs[i];
      ASSERT_TRUE(eventually([&] { return pair.settled(); }, 60s))
          << "expected one running instance with one window: " << pair.report();
      EXPECT_EQ(pair.a_exit.value_or(pair.b_exit.value_or(-1)), 0) << pair.report();
    }
    for (auto& pair : pairs) pair->running().signal(SIGTERM);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      SCOPED_TRACE("batch " + std::to_string(batch) + ", pair " + std::to_string(i));
      auto& pair = *pairs[i];
      EXPECT_EQ(pair.running().wait_for(30s), 0) << pair.report();
      EXPECT_EQ(pair.a->stderr_text() + pair.b->stderr_text(), "");
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace tavlo
