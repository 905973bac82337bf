#pragma once

// A system opener that records what it was asked to open.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/system_opener.hpp"

namespace tavlo::testing {

class FakeSystemOpener final : public framework::SystemOpener {
 public:
  Result<void> open(std::string_view url, const std::optional<std::string>& application) override {
    if (failure) return fail(*failure);
    opened.emplace_back(std::string(url), application);
    return {};
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> opened;
  std::optional<std::string> failure;
};

}  // namespace tavlo::testing
