#pragma once

#include <string_view>

namespace tavlo::framework {

inline constexpr int kFatalExitCode = 101;

// Writes the message as one line to standard error and ends the process with code 101. Besides
// these, the process writes only a line when another user's files keep the single instance from
// working (it then runs as an ordinary instance).
[[noreturn]] void fatal(std::string_view message);

}  // namespace tavlo::framework
