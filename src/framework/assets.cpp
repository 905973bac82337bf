#include "framework/assets.hpp"

namespace tavlo::framework {

std::optional<std::vector<std::uint8_t>> AssetSource::get(std::string_view key) const {
  for (const auto& record : descriptor_.records) {
    if (record.path == key) return std::vector<std::uint8_t>(record.content.begin(), record.content.end());
  }
  return std::nullopt;
}

}  // namespace tavlo::framework
