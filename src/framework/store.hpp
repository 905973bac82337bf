#pragma once

// Key/value store files in the application data directory.

#include "framework/plugin.hpp"

namespace tavlo::framework {

class StorePlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "store"; }
};

}  // namespace tavlo::framework
