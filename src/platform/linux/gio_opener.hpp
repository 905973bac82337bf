#pragma once

// Opens URLs through GIO: the default handler of the URL's scheme, or a named desktop entry.

#include "framework/system_opener.hpp"

namespace tavlo::platform {

class GioOpener final : public framework::SystemOpener {
 public:
  Result<void> open(std::string_view url, const std::optional<std::string>& application) override;
};

}  // namespace tavlo::platform
