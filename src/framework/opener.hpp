#pragma once

// Opens URLs with the system's default handler; optionally turns link clicks that would leave the
// application into such opens.

#include <string>

#include "framework/plugin.hpp"

namespace tavlo::framework {

enum class LinkInterception { Off, On };

// The page script that sends qualifying link clicks to "plugin:opener|open_url".
[[nodiscard]] std::string link_interception_script();

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(LinkInterception interception) : interception_(interception) {}

  [[nodiscard]] std::string_view name() const override { return "opener"; }
  [[nodiscard]] std::string init_script() const override {
    return interception_ == LinkInterception::On ? link_interception_script() : std::string{};
  }

 private:
  LinkInterception interception_;
};

}  // namespace tavlo::framework
