/*
 * Decides from the command line and one environment value which test features are on.
 */
#include "framework/automation.hpp"

#include <algorithm>

namespace tavlo::framework {

Automation automation_from_command_line(const std::vector<std::string>& command_line) {
  // Without this return, begin() + 1 would step past the end of an empty list.
  if (command_line.empty()) return Automation::Off;
  const bool requested = std::find(command_line.begin() + 1, command_line.end(),
                                   kAutomationSwitch) != command_line.end();
  return requested ? Automation::On : Automation::Off;
}

bool mock_capture_devices(Automation automation, const char* variable) {
  return automation == Automation::On && variable != nullptr && variable == kMockCaptureOn;
}

}  // namespace tavlo::framework
