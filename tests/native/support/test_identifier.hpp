#pragma once

#include <string_view>

namespace tavlo::testing {

// The identifier the program's configuration gives it, as the tests' applications use it.
inline constexpr std::string_view kTestIdentifier = "uz.tavlo.desktop";

}  // namespace tavlo::testing
