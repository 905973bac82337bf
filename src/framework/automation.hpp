#pragma once

// Remote control of the windows' web views by a WebDriver session (the engine's own driver starts
// the program and drives its window). A test tool, never on by default: only the explicit switch
// on the program's own command line turns it on.

#include <string>
#include <string_view>
#include <vector>

namespace tavlo::framework {

inline constexpr std::string_view kAutomationSwitch = "--automation";

enum class Automation { Off, On };

// On when the switch is one of the arguments after the program path; a look-alike
// ("--automation=1", "--automationx") or the program path itself does not count.
[[nodiscard]] Automation automation_from_command_line(const std::vector<std::string>& command_line);

// Lets a driven program's pages open the engine's stand-in camera and microphone, so a call can
// be answered where no real device exists. Read from the environment, and honoured only under
// automation: a normal start never gets fake devices, whatever its environment says.
inline constexpr std::string_view kMockCaptureVariable = "TAVLO_MOCK_CAPTURE_DEVICES";
inline constexpr std::string_view kMockCaptureOn = "1";

// `variable` is the variable's value, or null when it is unset.
[[nodiscard]] bool mock_capture_devices(Automation automation, const char* variable);

}  // namespace tavlo::framework
