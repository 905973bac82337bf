#pragma once

// The text of an errno value, as failure texts quote it.

#include <string>
#include <system_error>

namespace tavlo::framework {

[[nodiscard]] inline std::string errno_text(int error) {
  return std::generic_category().message(error);
}

}  // namespace tavlo::framework
