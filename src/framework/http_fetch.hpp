#pragma once

// HTTP fetch for the page, limited to the granted URL patterns.

#include "framework/plugin.hpp"

namespace tavlo::framework {

class HttpFetchPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "http"; }
};

}  // namespace tavlo::framework
