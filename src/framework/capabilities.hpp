#pragma once

// The command grants per window label, resolved at build time.

namespace tavlo::framework {

struct CapabilitySet {};

}  // namespace tavlo::framework

#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// Checks a "plugin:" command key for the calling window: the scope of the grants that admit it,
// or the refusal text "Command KEY not allowed by ACL". Only the application's own pages
// (`local_page`) are ever admitted.
[[nodiscard]] Result<CommandScope> authorize(const CapabilitySet& capabilities,
                                             std::string_view key, std::string_view window_label,
                                             bool local_page);

}  // namespace tavlo::framework
