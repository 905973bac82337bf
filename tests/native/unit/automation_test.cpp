// Remote control of the web views is a test tool: only the explicit switch turns it on.

#include "framework/automation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::Automation;

// The command line is complete, with the program path as its first element.
struct SwitchCase {
  std::vector<std::string> command_line;
  Automation expected;
};

TEST(AutomationSwitch, OnlyTheExactSwitchAfterTheProgramPathTurnsItOn) {
  // The first element is the program path and is skipped, so a lone "--automation" does not count,
  // while the switch may stand at any later place. The whole argument must match: a value, a
  // suffix, one dash or other case leaves it off.
  const std::vector<SwitchCase> cases{
      {{}, Automation::Off},
      {{"/usr/bin/tavlo"}, Automation::Off},
      {{"/usr/bin/tavlo", "--automation"}, Automation::On},
      {{"/usr/bin/tavlo", "tavlo://open", "--automation"}, Automation::On},
      {{"--automation"}, Automation::Off},
      {{"/usr/bin/tavlo", "--automation=1"}, Automation::Off},
      {{"/usr/bin/tavlo", "--automationx"}, Automation::Off},
      {{"/usr/bin/tavlo", "-automation"}, Automation::Off},
      {{"/usr/bin/tavlo", "--AUTOMATION"}, Automation::Off},
  };
  for (const auto& [command_line, expected] : cases) {
    std::string shown;
    // Brackets show where each argument begins and ends in a failure message, and an empty command
    // line shows as nothing.
    for (const auto& arg : command_line) shown += "[" + arg + "]";
    EXPECT_EQ(framework::automation_from_command_line(command_line), expected) << shown;
  }
}

// The variable is a C string as the environment gives it, with null standing for a variable that
// is not set.
struct MockCaptureCase {
  Automation automation;
  const char* variable;
  bool expected;
};

TEST(MockCaptureDevices, OnlyUnderAutomationAndOnlyForTheExactValue) {
  // Both conditions must hold. The value is compared whole, so "1 " and "11" are refused along
  // with the empty and the unset variable.
  const std::vector<MockCaptureCase> cases{
      {Automation::On, "1", true},      {Automation::Off, "1", false},
      {Automation::On, nullptr, false}, {Automation::On, "", false},
      {Automation::On, "0", false},     {Automation::On, "true", false},
      {Automation::On, "1 ", false},    {Automation::On, "11", false},
  };
  for (const auto& [automation, variable, expected] : cases) {
    // Null is printed as "(unset)", because streaming a null char pointer is undefined.
    EXPECT_EQ(framework::mock_capture_devices(automation, variable), expected)
        << (automation == Automation::On ? "on " : "off ")
        << (variable != nullptr ? variable : "(unset)");
  }
}

framework::PlatformSetup setup_of_app_started_with(std::vector<std::string> arguments) {
  // Keeps sight of the platform after its unique_ptr has been handed to the builder. The setup is
  // copied out in the return statement, while app is still in scope.
  testing::FakePlatform* platform = nullptr;
  // The lambda captures local variables by reference, so it may run only while this function does;
  // build() below is where the platform is made.
  framework::Builder builder([&platform, &arguments] {
    auto made = std::make_unique<testing::FakePlatform>();
    made->arguments = arguments;
    platform = made.get();
    return made;
  });
  framework::Context context;
  context.config.identifier = "uz.tavlo.desktop";
  context.config.product_name = "Tavlo";
  context.config.version = {0, 3, 1, {}};
  framework::WindowConfig main;
  main.label = "main";
  context.config.windows.push_back(main);
  auto app = builder.build(std::move(context));
  EXPECT_TRUE(app.ok());
  // If the factory never ran, a default setup is returned, so the caller's expectations fail
  // instead of a null pointer being read.
  return platform != nullptr ? platform->setup : framework::PlatformSetup{};
}

TEST(AutomationSwitch, IsOffForAPlainStart) {
  EXPECT_EQ(setup_of_app_started_with({"/usr/bin/tavlo"}).automation, Automation::Off);
}

// The expected values come from the context made above: the window's label, the product name and
// the version 0.3.1.
TEST(AutomationSwitch, HandsTheMainWindowAndTheApplicationIdentityToThePlatformWhenOn) {
  const auto setup = setup_of_app_started_with({"/usr/bin/tavlo", "--automation"});
  EXPECT_EQ(setup.automation, Automation::On);
  EXPECT_EQ(setup.automation_window, "main");
  EXPECT_EQ(setup.application_name, "Tavlo");
  EXPECT_EQ(setup.application_version, (framework::SemanticVersion{0, 3, 1, {}}));
}

}  // namespace
}  // namespace tavlo
