#pragma once

// Desktop notifications.

#include "framework/plugin.hpp"

namespace tavlo::framework {

class NotificationPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "notification"; }
};

}  // namespace tavlo::framework
