// Process restart: the application exits in its ordinary way first, and only then is the program
// started anew from the path it was started from.

#include "framework/process.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::Reply;
using framework::Responder;

// Runs the page's restart command against a fake platform and a launcher that records its call in
// a Launch. A restart has two steps: the command asks the application to exit, and the plugin's
// exit hook then launches the program with the arguments the platform reported. The fixture's
// start has to come first, since it builds the application. The exec tests at the end use the real
// launcher in forked children.
struct Launch {
  std::filesystem::path program;
  std::vector<std::string> args;
};

class ProcessTest : public ::testing::Test {
 protected:
  void start(std::filesystem::path program) {
    framework::Builder builder([this] {
      auto platform = std::make_unique<testing::FakePlatform>();
      platform->arguments = {"tavlo", "--from-test"};
      // The builder takes ownership of the platform, so this raw pointer is good for as long as
      // app_ lives.
      platform_ = platform.get();
      return platform;
    });
    builder.plugin(std::make_unique<framework::ProcessPlugin>(
        [this](const std::filesystem::path& path, const std::vector<std::string>& args) {
          launched_ = Launch{path, args};
          return Result<void>{};
        },
        std::move(program)));
    auto app = builder.build({});
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  // Returns nullopt when the command was taken but not answered, which is what a successful
  // restart looks like to the page.
  std::optional<Reply> restart() {
    std::optional<Reply> reply;
    framework::Invocation invocation{
        "restart", Json::object(), "main", Responder([&](Reply r) { reply = std::move(r); }), {}};
    EXPECT_TRUE(plugin().handle(*app_, invocation));
    return reply;
  }

  framework::ProcessPlugin& plugin() { return *app_->plugin<framework::ProcessPlugin>(); }

  testing::FakePlatform* platform_ = nullptr;
  std::unique_ptr<framework::App> app_;
  std::optional<Launch> launched_;
};

TEST_F(ProcessTest, RestartExitsFirstAndStartsTheProgramAfterTheExitHooks) {
  start("/bin/true");
  EXPECT_EQ(restart(), std::nullopt);  // the page's process ends; nothing answers
  EXPECT_EQ(app_->exit_code(), 0);
  EXPECT_EQ(platform_->quits, 1);
  EXPECT_FALSE(launched_) << "started before the exit sequence";

  // The fake platform merely counted the quit, so the test runs the exit hook by hand.
  plugin().on_exit(*app_);
  ASSERT_TRUE(launched_);
  EXPECT_EQ(launched_->program, "/bin/true");
  EXPECT_EQ(launched_->args, (std::vector<std::string>{"tavlo", "--from-test"}));
}

TEST_F(ProcessTest, AnOrdinaryExitStartsNothing) {
  start("/bin/true");
  // The hook runs at an ordinary exit too, and must launch nothing unless a restart was asked for.
  plugin().on_exit(*app_);
  EXPECT_FALSE(launched_);
}

TEST_F(ProcessTest, AProgramThatCannotRunIsReportedAndTheApplicationStays) {
  start("/nonexistent/tavlo");
  // The program is checked when the command arrives, while there is still a page to answer and an
  // application to keep running.
  const auto reply = restart();
  ASSERT_TRUE(reply && !reply->ok());
  EXPECT_EQ(reply->error(), "cannot restart /nonexistent/tavlo: No such file or directory");
  EXPECT_EQ(app_->exit_code(), std::nullopt);
  EXPECT_EQ(platform_->quits, 0);
}

TEST_F(ProcessTest, TheRunningProgramIsFoundByDefault) {
  // An empty path makes the plugin use the path of the running program.
  start({});
  const auto self = framework::current_program_path();
  ASSERT_TRUE(self.ok()) << self.error();
  EXPECT_TRUE(self->is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*self));
  EXPECT_EQ(restart(), std::nullopt);
  plugin().on_exit(*app_);
  ASSERT_TRUE(launched_);
  EXPECT_EQ(launched_->program, *self);
}

// The real launcher, in a child process so the test runner itself is not replaced.
int exit_status_of(const std::filesystem::path& program, std::vector<std::string> args) {
  const pid_t child = ::fork();
  if (child == 0) {
    (void)framework::exec_program(program, args);
    ::_exit(99);  // only reached when the exec failed
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives -1, which no exit status (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessExecTest, ReplacesTheProcessWithTheProgramAndItsArguments) {
  // The arguments include argv[0]. After -c and its script, sh takes the next argument as $0, so
  // "exit $0" ends with 7.
  EXPECT_EQ(exit_status_of("/bin/sh", {"sh", "-c", "exit $0", "7"}), 7);
  EXPECT_EQ(exit_status_of("/nonexistent/program", {"x"}), 99);
}

TEST(ProcessExecTest, NoInheritedDescriptorReachesTheNewProgram) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);  // without close-on-exec, as a careless library opens them
  const auto script =
      "test -e /proc/self/fd/" + std::to_string(pipe_ends[1]) + " && exit 1; exit 0";
  // The script exits with 1 if the pipe's write end is still open in the new program, and with 0
  // if it is gone.
  EXPECT_EQ(exit_status_of("/bin/sh", {"sh", "-c", script}), 0);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace tavlo
