// The application scheme: a request path as the web view hands it over, answered from the
// embedded web build with the real security policy. Also the pieces on their own: percent
// decoding must always give UTF-8, and type sniffing takes any bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/asset_protocol.hpp"
#include "fuzz_app.hpp"

namespace {

using tavlo::framework::Json;

bool has_header(const tavlo::framework::SchemeResponse& response, std::string_view name) {
  return std::any_of(response.headers.begin(), response.headers.end(),
                     [&](const auto& header) { return header.first == name; });
}

bool is_utf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tavlo::fuzz::program_context();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = tavlo::fuzz::text_of(data, size);
  const auto& context = tavlo::fuzz::program_context();

  // The web view gives the path as a C string.
  const auto path = input.substr(0, input.find('\0'));
  const auto response = tavlo::framework::serve_asset(
      context.assets, context.config.security_policy, path, tavlo::framework::kAppOrigin);
  if (response.status != 200 && response.status != 500) tavlo::fuzz::broken("status");
  if (!has_header(response, tavlo::framework::kAllowOriginHeader)) {
    tavlo::fuzz::broken("an answer without the allow-origin header");
  }
  if (response.status == 200 && response.mime_type == "text/html" &&
      !has_header(response, tavlo::framework::kPolicyHeader)) {
    tavlo::fuzz::broken("a page without its security policy");
  }

  if (!is_utf8(tavlo::framework::percent_decode_lossy(input))) {
    tavlo::fuzz::broken("percent decoding gave text that is not UTF-8");
  }
  (void)tavlo::framework::mime_type_for(path, std::span<const std::uint8_t>(data, size));
  return 0;
}
