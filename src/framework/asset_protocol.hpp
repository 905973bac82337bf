#pragma once

// Answers the application scheme's requests from the embedded assets: path resolution with the
// single-page fallback, the MIME type, the content-security policy of HTML pages and the
// allow-origin header of every response.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/assets.hpp"
#include "framework/config.hpp"
#include "framework/platform.hpp"

namespace tavlo::framework {

// Markers an HTML page may carry where a fresh nonce belongs; each is replaced per response.
inline constexpr std::string_view kScriptNoncePlaceholder = "__TAVLO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__TAVLO_STYLE_NONCE__";

inline constexpr std::string_view kPolicyHeader = "Content-Security-Policy";
inline constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";

// Percent-decodes `text`: an escape that is not "%" and two hex digits stays as written, and
// bytes that do not form UTF-8 become U+FFFD, so nothing is ever refused.
[[nodiscard]] std::string percent_decode_lossy(std::string_view text);

// The MIME type of the asset at `path`: from its extension, or from its first bytes where the
// extension says nothing.
[[nodiscard]] std::string mime_type_for(std::string_view path,
                                        std::span<const std::uint8_t> content);

// The configured policy with `script_sources` appended to "script-src" and `style_sources` to
// "style-src"; a directive that receives sources gets "'self'" first where it lacks it.
[[nodiscard]] std::string policy_with_sources(const SecurityPolicy& policy,
                                              std::span<const std::string> script_sources,
                                              std::span<const std::string> style_sources);

[[nodiscard]] SchemeResponse serve_asset(const AssetSource& assets, const SecurityPolicy& policy,
                                         std::string_view request_path, std::string_view origin);

}  // namespace tavlo::framework
