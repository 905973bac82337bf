#pragma once

// Operating-system information for the page (platform, architecture, locale).

#include "framework/plugin.hpp"

namespace tavlo::framework {

class OsInfoPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "os"; }
};

}  // namespace tavlo::framework
