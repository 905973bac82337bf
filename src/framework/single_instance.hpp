#pragma once

// Keeps the application to one running process: a second start hands its working directory and
// arguments to the first and ends.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/plugin.hpp"

namespace tavlo::framework {

using SecondInstanceHandler =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceHandler on_second_instance)
      : on_second_instance_(std::move(on_second_instance)) {}

  [[nodiscard]] std::string_view name() const override { return "single-instance"; }

 private:
  SecondInstanceHandler on_second_instance_;
};

}  // namespace tavlo::framework
