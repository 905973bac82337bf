#pragma once

// Process restart.

#include "framework/plugin.hpp"

namespace tavlo::framework {

class ProcessPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "process"; }
};

}  // namespace tavlo::framework
