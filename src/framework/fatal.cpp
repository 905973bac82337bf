#include "framework/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace tavlo::framework {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // No atexit handlers: the toolkit may hold locks on other threads at this point.
  std::_Exit(kFatalExitCode);
}

}  // namespace tavlo::framework
