#pragma once

#include <string_view>

namespace tavlo::framework {

inline constexpr int kFatalExitCode = 101;

// Writes the message as one line to standard error and ends the process with code 101. The only
// output the process ever writes of its own.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tavlo::framework
