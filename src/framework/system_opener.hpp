#pragma once

// The port that hands a URL to the operating system: its default handler, or a named installed
// application.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  // `application` names an installed application (on Linux its desktop-entry id, with or without
  // ".desktop"); nullopt means the system's default handler for the URL's scheme.
  [[nodiscard]] virtual Result<void> open(std::string_view url,
                                          const std::optional<std::string>& application) = 0;
};

// The operating system's opener (src/platform/<os>/).
[[nodiscard]] std::shared_ptr<SystemOpener> create_default_system_opener();

}  // namespace tavlo::framework
