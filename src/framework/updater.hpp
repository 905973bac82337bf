#pragma once

// Self-update: checks the manifest, downloads, verifies and installs.

#include "framework/plugin.hpp"

namespace tavlo::framework {

class UpdaterPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "updater"; }
};

}  // namespace tavlo::framework
