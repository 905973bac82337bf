#pragma once

// The application's own pages: those served from its scheme. Only they may reach the shell, and
// only they get what a page asks the web view for (camera, microphone, notifications).

#include <string_view>

namespace tavlo::framework {

inline constexpr std::string_view kAppScheme = "tavlo";
inline constexpr std::string_view kAppOrigin = "tavlo://localhost";

// The origin of `url`: the scheme, "://" and the authority (host and port), which ends at the
// first "/", "?" or "#". Empty for a URL without an authority (about:blank, data:).
[[nodiscard]] std::string_view url_origin(std::string_view url);

// Whether the page at `url` (as the web view reports it) is one of the application's own.
[[nodiscard]] bool is_app_page(std::string_view url);

}  // namespace tavlo::framework
