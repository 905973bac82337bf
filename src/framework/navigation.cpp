#include "framework/navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "framework/page_origin.hpp"

namespace tavlo::framework {
namespace {

// A user's click on one of these goes to the opener; its scope has the last word.
constexpr std::array<std::string_view, 4> kOpenerSchemes = {"http", "https", "mailto", "tel"};
// Besides the application's own pages, a frame may show only an empty document of its own (the
// frames libraries add to the page). The engine does not say whether a navigation is the main
// frame's or a child's, so anything that would send a request (a web page) or hand bytes to the
// engine's downloads (data:, blob:) is refused here, before it leaves; the application itself
// puts no web page in a frame.
constexpr std::array<std::string_view, 1> kFrameSchemes = {"about"};

// The scheme in lower case; empty when the text has none.
std::string scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  const bool well_formed =
      std::isalpha(static_cast<unsigned char>(scheme.front())) != 0 &&
      std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
      });
  if (!well_formed) return {};
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return scheme;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& schemes, std::string_view scheme) {
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

}  // namespace

NavigationVerdict judge_navigation(const NavigationRequest& request) {
  const auto scheme = scheme_of(request.url);
  if (request.trigger == NavigationTrigger::UserLinkClick && listed(kOpenerSchemes, scheme)) {
    return NavigationVerdict::OpenWithSystem;
  }
  // Windows come only from the framework's own command, never from a page.
  if (request.target == NavigationTarget::NewWindow) return NavigationVerdict::Refuse;
  if (is_app_page(request.url) || listed(kFrameSchemes, scheme)) return NavigationVerdict::Load;
  return NavigationVerdict::Refuse;
}

bool main_frame_may_show(std::string_view url) {
  return is_app_page(url);
}

}  // namespace tavlo::framework
