#pragma once

// Answers the application scheme's requests from the embedded assets.

#include <string_view>

#include "framework/assets.hpp"
#include "framework/config.hpp"
#include "framework/platform.hpp"

namespace tavlo::framework {

[[nodiscard]] SchemeResponse serve_asset(const AssetSource& assets, const SecurityPolicy& policy,
                                         std::string_view request_path, std::string_view origin);

}  // namespace tavlo::framework
