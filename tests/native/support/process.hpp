#pragma once

// Starting the real program (and small X tools) from integration tests.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavlo::testing {

// A child process with its standard error captured to a file.
class ChildProcess {
 public:
  // `env` entries override (or, with an empty value, remove) variables of this process.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  // The exit code, or nothing if it is still running after `timeout`.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  void signal(int number) const;
  [[nodiscard]] std::string stderr_text() const;

 private:
  pid_t pid_ = -1;
  std::string stderr_path_;
  std::optional<int> status_;
};

// Runs a shell command and returns its standard output (trimmed of one trailing newline).
std::string shell_output(const std::string& command);

// Polls `probe` until it returns true or `timeout` passes.
template <typename Probe>
bool eventually(Probe probe, std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace tavlo::testing

#include <thread>

template <typename Probe>
bool tavlo::testing::eventually(Probe probe, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (probe()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return probe();
}
