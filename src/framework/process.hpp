#pragma once

// Process restart: the application ends through its ordinary exit (state and stores are written)
// and the program then replaces the process with a fresh start of itself, from the path it was
// started from, so an update installed there in the meantime is what runs.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/plugin.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// Replaces the process with `program` run with `args` (args[0] included); returns only on failure.
using ProgramLauncher = std::function<Result<void>(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args)>;

// The running program's own file, as the system resolves it (symbolic links followed).
[[nodiscard]] Result<std::filesystem::path> current_program_path();

// The system launcher: execv with every inherited descriptor closed on the way.
[[nodiscard]] Result<void> exec_program(const std::filesystem::path& program,
                                        const std::vector<std::string>& args);

class ProcessPlugin final : public Plugin {
 public:
  // `program` empty: the running program's path, read when the application is built (before an
  // update can replace the file behind it).
  explicit ProcessPlugin(ProgramLauncher launcher = exec_program,
                         std::filesystem::path program = {})
      : launcher_(std::move(launcher)), program_(std::move(program)) {}

  [[nodiscard]] std::string_view name() const override { return "process"; }
  Result<void> initialize(App& app) override;
  bool handle(App& app, const Invocation& invocation) override;
  // Registered after the stores and the window state, so they are written before the new start.
  void on_exit(App& app) override;

  [[nodiscard]] bool restart_requested() const { return restart_requested_; }

 private:
  ProgramLauncher launcher_;
  std::filesystem::path program_;
  std::string program_error_;
  bool restart_requested_ = false;
};

}  // namespace tavlo::framework
