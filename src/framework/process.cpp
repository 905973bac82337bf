#include "framework/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "framework/app.hpp"
#include "framework/system_error.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kSelfLink = "/proc/self/exe";

}  // namespace

Result<std::filesystem::path> current_program_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink(kSelfLink, error);
  if (error) return fail("cannot find the running program: " + error.message());
  return path;
}

Result<void> exec_program(const std::filesystem::path& program,
                          const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  std::string first = program.string();
  if (args.empty()) argv.push_back(first.data());
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Descriptors the toolkit opened without close-on-exec must not leak into the new start.
  (void)::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  return fail("cannot start " + program.string() + ": " + errno_text(errno));
}

Result<void> ProcessPlugin::initialize(App& /*app*/) {
  if (!program_.empty()) return {};
  // Not fatal: only a restart needs it, and that reports the reason.
  auto found = current_program_path();
  if (found) {
    program_ = std::move(found.value());
  } else {
    program_error_ = found.error();
  }
  return {};
}

bool ProcessPlugin::handle(App& app, const Invocation& invocation) {
  if (invocation.command != "restart") return false;
  if (program_.empty()) {
    invocation.responder.reject(program_error_);
  } else if (::access(program_.c_str(), X_OK) != 0) {
    // Checked before the exit starts, so a restart that cannot happen leaves the program running.
    invocation.responder.reject("cannot restart " + program_.string() + ": " + errno_text(errno));
  } else {
    // The page gets no answer: the process it belongs to ends.
    restart_requested_ = true;
    app.exit(0);
  }
  return true;
}

void ProcessPlugin::on_exit(App& app) {
  if (!restart_requested_) return;
  auto args = app.platform().command_line();
  if (auto launched = launcher_(program_, args); !launched) {
    std::fprintf(stderr, "%s\n", launched.error().c_str());
  }
}

}  // namespace tavlo::framework
