#pragma once

// The application's own identity for the page: "plugin:app|version", "name", "identifier", ...

#include <string_view>

#include "framework/plugin.hpp"

namespace tavlo::framework {

// The version of this web-view framework, answered by "plugin:app|framework_version".
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

class AppInfoPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "app"; }
  bool handle(App& app, const Invocation& invocation) override;
};

}  // namespace tavlo::framework
