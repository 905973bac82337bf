// Start-up of the shell: plugin order, the start-up thread and every fatal path.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "framework/app.hpp"
#include "lib/assembly.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using ::testing::ElementsAre;
using ::testing::ExitedWithCode;
using testing::FakePlatform;

framework::Context minimal_context() {
  framework::Context context;
  context.config.identifier = "uz.tavlo.desktop";
  framework::WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Tavlo";
  context.config.windows.push_back(main);
  return context;
}

// An assembly whose every dependency is a fake; `tweak` adjusts the platform before use.
Assembly fake_assembly(std::function<void(FakePlatform&)> tweak = {}) {
  Assembly assembly;
  // `tweak` is captured by value because the platform is made later, after `fake_assembly` has
  // returned. The default is an empty function, which would throw if called, hence the check.
  assembly.make_platform = [tweak] {
    auto platform = std::make_unique<FakePlatform>();
    if (tweak) tweak(*platform);
    return platform;
  };
  assembly.build_context = [](const framework::AssetDescriptor&) { return minimal_context(); };
  return assembly;
}

class StartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `run_with` starts a thread of its own, so the child is started afresh rather than forked. It
    // goes through this set-up again and gets the same data folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Points the data folder at the test's temporary directory, replacing any value already set,
    // so the user's own is not used.
    setenv("XDG_DATA_HOME", ::testing::TempDir().c_str(), 1);
  }
};

TEST(Startup, RegistersTheNinePluginsInOrder) {
  auto assembly = fake_assembly();
  // Builds the app directly from a context, without the start-up thread or the event loop.
  auto app = assemble(assembly).build(minimal_context());
  ASSERT_TRUE(app.ok()) << app.error();
  EXPECT_THAT((*app)->plugin_names(),
              ElementsAre("single-instance", "window-state", "store", "os", "notification", "http",
                          "opener", "process", "updater"));
}

TEST(Startup, StartupThreadHasAnEightMebibyteStackAndItsName) {
  std::size_t stack = 0;
  std::string name;
  // The lambda writes to locals of this test from the new thread. Reading them afterwards needs no
  // lock, because the thread has been joined by the time the call returns.
  auto outcome = spawn_and_join(kStartupThreadName, kStartupStackBytes, [&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // Linux limits a thread name to 16 bytes with its NUL; "context-builder" is 15 characters and
    // just fits, so this buffer cannot cut it short.
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return minimal_context();
  });
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->context.has_value());
  EXPECT_GE(stack, std::size_t{8} * 1024 * 1024);
  EXPECT_EQ(name, kStartupThreadName);
}

TEST(Startup, AContextThatThrowsEndsTheThreadWithAPanicReport) {
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void. An exception leaving a thread's function would end the whole process, so it has to be
  // caught there and turned into the report.
  auto outcome = spawn_and_join(kStartupThreadName, kStartupStackBytes, []() -> framework::Context {
    throw std::runtime_error("bad icon");
  });
  // The outcome is still ok, since the thread itself was created and joined; the missing context
  // and the report carry the failure.
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome->context.has_value());
  EXPECT_EQ(outcome->panic_report, "thread 'context-builder' panicked: bad icon");
}

TEST_F(StartupDeathTest, ThreadThatCannotBeCreatedIsFatal) {
  auto assembly = fake_assembly();
  // Stands in for a refused thread creation, so the context is never built and the process ends
  // with 101.
  assembly.spawn_startup_thread = [](auto, auto, auto) -> Result<StartupOutcome> {
    return fail("Resource temporarily unavailable (os error 11)");
  };
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(101),
              "^unable to create thread with 8MiB stack: Resource temporarily unavailable \\(os "
              "error 11\\)\n$");
}

TEST_F(StartupDeathTest, ContextThatPanicsIsFatal) {
  auto assembly = fake_assembly();
  assembly.build_context = [](const framework::AssetDescriptor&) -> framework::Context {
    throw std::runtime_error("invalid semantic version");
  };
  // Two lines are expected: the thread's own report, then the fatal message. The pattern has no
  // opening anchor, so earlier output would be accepted here.
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(101),
              "thread 'context-builder' panicked: invalid semantic version\n"
              "the generated application context panicked during creation\n$");
}

TEST_F(StartupDeathTest, ApplicationThatCannotBeBuiltIsFatal) {
  auto assembly = fake_assembly([](FakePlatform& p) { p.init_failure = "cannot open display"; });
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(101),
              "^failed to run Tavlo Desktop: cannot open display\n$");
}

TEST_F(StartupDeathTest, WindowThatCannotBeCreatedIsFatal) {
  // Creating the window fails later than initialising the platform, and the message shows it:
  // "Failed to setup app" here, "failed to run Tavlo Desktop" there.
  auto assembly = fake_assembly(
      [](FakePlatform& p) { p.create_failure = "the WebKitGTK web process could not be found"; });
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(101),
              "^Failed to setup app: the WebKitGTK web process could not be found\n$");
}

TEST_F(StartupDeathTest, SetupHookFailureIsFatal) {
  auto assembly = fake_assembly();
  assembly.setup = [](framework::App&) -> Result<void> { return fail("no tray"); };
  // The hook's error gets two prefixes, which sets it apart from a window failure, reported with
  // the first one only.
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(101),
              "^Failed to setup app: error encountered during setup hook: no tray\n$");
}

TEST_F(StartupDeathTest, ExitEndsTheProcessWithItsCodeAndNoOutput) {
  auto assembly = fake_assembly();
  assembly.setup = [](framework::App& app) -> Result<void> {
    // The exit is requested from inside the hook, which then returns success, so the code must
    // come from this request.
    app.exit(0);
    return {};
  };
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(0), "^$");
}

TEST_F(StartupDeathTest, EventLoopCreatesMainOnTheEmbeddedPageBeforeTheSetupHook) {
  auto assembly = fake_assembly();
  assembly.setup = [](framework::App& app) -> Result<void> {
    auto* main = dynamic_cast<testing::FakeWindow*>(app.window("main"));
    // Only the exit code leaves the child, so the check is made inside the hook: 0 if "main"
    // already exists with the right address, 3 if it is missing or differs.
    app.exit(main != nullptr && main->url == "tavlo://localhost/index.html" ? 0 : 3);
    return {};
  };
  EXPECT_EXIT(run_with(std::move(assembly)), ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace tavlo
