#include "framework/capabilities.hpp"

#include <string>

namespace tavlo::framework {

Result<CommandScope> authorize(const CapabilitySet& /*capabilities*/, std::string_view key,
                               std::string_view /*window_label*/, bool /*local_page*/) {
  // No grants are declared yet: refuse everything.
  return fail("Command " + std::string(key) + " not allowed by ACL");
}

}  // namespace tavlo::framework
