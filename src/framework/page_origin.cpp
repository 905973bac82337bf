/*
 * Cuts a URL down to its origin and compares that exactly with the application's.
 */
#include "framework/page_origin.hpp"

namespace tavlo::framework {

std::string_view url_origin(std::string_view url) {
  constexpr std::string_view kSchemeEnd = "://";
  const auto scheme_end = url.find(kSchemeEnd);
  if (scheme_end == std::string_view::npos) return {};
  // Without a delimiter this is npos, and substr keeps the whole URL.
  const auto authority_end = url.find_first_of("/?#", scheme_end + kSchemeEnd.size());
  return url.substr(0, authority_end);
}

bool is_app_page(std::string_view url) {
  return url_origin(url) == kAppOrigin;
}

}  // namespace tavlo::framework
