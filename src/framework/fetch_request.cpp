/*
 * Turns a page's fetch arguments into a checked request plan, adapts that plan at each redirect,
 * and makes response headers fit for JSON. parse_fetch_request checks the URL against the
 * invocation's scope, then the method, headers, body and limits, and a refusal leaves no plan
 * behind. follow_fetch_redirect changes the plan in place, so whatever one redirect strips stays
 * gone for the later ones.
 */
#include "framework/fetch_request.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "framework/base64.hpp"
#include "framework/command_args.hpp"
#include "framework/utf8.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kBase64Expected = "base64 text or null";
constexpr std::string_view kHeaderPairExpected = "a list of [name, value] pairs of strings";

constexpr std::array<std::string_view, 7> kMethods = {"GET",   "HEAD",   "POST",   "PUT",
                                                      "PATCH", "DELETE", "OPTIONS"};
// Headers that frame the message or carry the jar's cookies: the transport sets them.
constexpr std::array<std::string_view, 11> kManagedHeaders = {
    "host",       "content-length", "transfer-encoding",
    "connection", "keep-alive",     "upgrade",
    "te",         "trailer",        "expect",
    "cookie",     "cookie2"};
constexpr std::string_view kProxyHeaderPrefix = "proxy-";
// Headers that describe a request body; they go when a redirect drops the body.
constexpr std::array<std::string_view, 4> kBodyHeaders = {"content-type", "content-encoding",
                                                          "content-language", "content-location"};

// Changes ASCII letters only and does not depend on the locale; other bytes pass through as they
// are.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The characters allowed in a header name. Spaces, colons, control characters and non-ASCII bytes
// are refused.
bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Refuses line breaks and NUL, so a value cannot end its own header line and begin another. The
// cast matters where char is signed: bytes from 0x80 up would be negative there and fail the range
// check.
bool header_value_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

// Only the header's name is lowered for the comparison, so `names` must be given in lower case.
void remove_headers(FetchHeaders& headers, const auto& names) {
  std::erase_if(headers, [&](const auto& header) {
    const auto name = lower_ascii(header.first);
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

Result<FetchHeaders> parse_headers(const Json& config, std::string_view command) {
  FetchHeaders headers;
  const auto found = config.find("headers");
  if (found == config.end() || found->is_null()) return headers;
  const auto refuse = [&](std::string_view reason) {
    return fail(invalid_args_text("headers", command, reason));
  };
  if (!found->is_array()) return refuse(type_mismatch_reason(*found, kHeaderPairExpected));
  std::size_t total = 0;
  for (const auto& pair : *found) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return refuse(type_mismatch_reason(pair, kHeaderPairExpected));
    }
    const auto& name = pair[0].get_ref<const std::string&>();
    const auto& value = pair[1].get_ref<const std::string&>();
    // Names and values are summed over the whole list, without separators, and the limit is
    // checked before the pair is copied.
    total += name.size() + value.size();
    if (total > kMaxFetchRequestHeaderBytes) {
      return refuse("the headers are larger than " + std::to_string(kMaxFetchRequestHeaderBytes) +
                    " bytes");
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), token_char)) {
      return refuse("\"" + name + "\" is not a header name");
    }
    if (!std::all_of(value.begin(), value.end(), header_value_char)) {
      return refuse("the value of the header " + name + " contains a control character");
    }
    // The lowered name serves only the comparison; the header keeps the page's spelling.
    // "Proxy-Authorization", for instance, is caught by the prefix.
    const auto lower = lower_ascii(name);
    if (std::find(kManagedHeaders.begin(), kManagedHeaders.end(), lower) != kManagedHeaders.end() ||
        lower.starts_with(kProxyHeaderPrefix)) {
      return refuse("the header " + name + " is set by the fetch itself");
    }
    headers.emplace_back(name, value);
  }
  return headers;
}

Result<FetchBytes> parse_body(const Json& config, std::string_view command) {
  const auto found = config.find("data");
  if (found == config.end() || found->is_null()) return FetchBytes{};
  if (!found->is_string()) {
    return fail(invalid_args_text("data", command, type_mismatch_reason(*found, kBase64Expected)));
  }
  const auto& text = found->get_ref<const std::string&>();
  // Estimated from the text's length, so a body far over the limit is refused without being
  // decoded. Four characters count as three bytes and padding is not deducted: eight characters
  // count as six bytes even if they decode to four. Dividing first keeps the product from
  // overflowing.
  if (text.size() / 4 * 3 > kMaxFetchRequestBodyBytes) {
    return fail(invalid_args_text(
        "data", command,
        "the body is larger than " + std::to_string(kMaxFetchRequestBodyBytes) + " bytes"));
  }
  auto bytes = decode_base64(text);
  if (!bytes) return fail(invalid_args_text("data", command, "the body is not valid base64"));
  return std::move(*bytes);
}

}  // namespace

Result<FetchRequestPlan> parse_fetch_request(const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto config = TRY(required_object(invocation.args, "clientConfig", command));
  FetchRequestPlan plan;
  plan.given_url = TRY(required_string(config, "url", command));
  plan.exchange.url = TRY(check_fetch_url(invocation.scope, plan.given_url));
  // Raised to upper case before the lookup, so "post" is accepted and goes into the plan as
  // "POST".
  plan.exchange.method = upper_ascii(TRY(required_string(config, "method", command)));
  if (std::find(kMethods.begin(), kMethods.end(), plan.exchange.method) == kMethods.end()) {
    return fail(invalid_args_text("method", command,
                                  "the method " + plan.exchange.method + " is not supported"));
  }
  plan.exchange.headers = TRY(parse_headers(config, command));
  plan.exchange.body = TRY(parse_body(config, command));
  // The decoded bytes decide, not the presence of "data": a GET whose data is null or missing
  // passes.
  if (!plan.exchange.body.empty() &&
      (plan.exchange.method == "GET" || plan.exchange.method == "HEAD")) {
    return fail(invalid_args_text("data", command, "a GET or HEAD request has no body"));
  }
  const auto connect = TRY(optional_u64(config, "connectTimeout", command));
  // Zero is treated like a missing value and gives the default. The cap is applied while the
  // number is still unsigned, so a huge one cannot turn into a negative duration.
  if (connect && *connect > 0) {
    plan.exchange.connect_timeout = std::chrono::milliseconds(std::min<std::uint64_t>(
        *connect, static_cast<std::uint64_t>(kMaxFetchConnectTimeout.count())));
  } else {
    plan.exchange.connect_timeout = kDefaultFetchConnectTimeout;
  }
  const auto redirects = TRY(optional_u64(config, "maxRedirections", command));
  if (redirects) {
    // Capped before the narrowing cast: with a 32-bit unsigned, 4294967296 cast first would become
    // 0. Without the argument the plan keeps its own default.
    plan.max_redirects =
        static_cast<unsigned>(std::min<std::uint64_t>(*redirects, kMaxFetchRedirections));
  }
  const auto limit = TRY(optional_u64(config, "maxBodySize", command));
  if (limit) plan.max_body = *limit;
  return plan;
}

bool is_fetch_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A 303 turns every method but HEAD into GET, while 301 and 302 do so only for POST; 307 and 308
// repeat the request as it was. A PUT answered with 302 therefore stays a PUT with its body, but
// becomes a bodiless GET after 303.
void follow_fetch_redirect(FetchRequestPlan& plan, long status, FetchUrl next) {
  auto& exchange = plan.exchange;
  const bool drop_body = status == 303
                             ? exchange.method != "HEAD"
                             : (status == 301 || status == 302) && exchange.method == "POST";
  if (drop_body) {
    exchange.method = "GET";
    exchange.body.clear();
    remove_headers(exchange.headers, kBodyHeaders);
  }
  const auto& from = exchange.url;
  // Credentials meant for one origin must not reach another, and a change of scheme or port alone
  // counts as another. They are not restored if a later redirect leads back.
  if (from.scheme != next.scheme || from.host != next.host || from.port != next.port) {
    remove_headers(exchange.headers, std::array<std::string_view, 1>{"authorization"});
  }
  // Comes last because `from` refers to this same URL; replaced earlier, it would be compared with
  // itself.
  exchange.url = std::move(next);
}

bool sets_cookie(const FetchHeaders& headers) {
  return std::any_of(headers.begin(), headers.end(),
                     [](const auto& header) { return lower_ascii(header.first) == "set-cookie"; });
}

// A list of pairs, not an object, keeps the order and the repeated names, such as several
// Set-Cookie headers.
Json fetch_headers_json(const FetchHeaders& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) {
    list.push_back(Json::array({latin1_to_utf8(name), latin1_to_utf8(value)}));
  }
  return list;
}

// Takes each byte as the code point of the same number, so any input gives valid UTF-8, which the
// JSON library needs to write a string out. Byte 0xE9 becomes the two bytes 0xC3 0xA9; ASCII stays
// unchanged.
std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace tavlo::framework
