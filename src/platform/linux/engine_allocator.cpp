/*
 * Remembers the allocator variable as the user had it, then extends it for child processes, so
 * that the original value can be given back later.
 */
#include "platform/linux/engine_allocator.hpp"

#include <cstdlib>

namespace tavlo::platform {
namespace {

struct UserValue {
  bool read = false;
  std::optional<std::string> value;
};

UserValue& user_value() {
  static UserValue value;
  return value;
}

}  // namespace

void give_engine_allocator_tunables() {
  auto& user = user_value();
  const char* existing = std::getenv(kAllocatorTunablesVariable);
  user.read = true;
  // Copied before setenv, which may invalidate the pointer from getenv. An unset variable stays
  // nullopt, distinct from an empty one.
  if (existing != nullptr) user.value = existing;
  const auto tunables = engine_allocator_tunables(existing != nullptr ? existing : "");
  if (tunables) ::setenv(kAllocatorTunablesVariable, tunables->c_str(), 1);
}

std::optional<std::string> user_allocator_tunables() {
  const auto& user = user_value();
  if (user.read) return user.value;
  const char* current = std::getenv(kAllocatorTunablesVariable);
  return current != nullptr ? std::optional<std::string>(current) : std::nullopt;
}

}  // namespace tavlo::platform
