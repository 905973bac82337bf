#pragma once

// The request the page asks the HTTP fetch for, read from "fetch"'s clientConfig (the rules are in
// http_fetch.hpp), and how a redirect turns one hop's request into the next.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/fetch_transport.hpp"
#include "framework/fetch_url.hpp"
#include "framework/http_fetch.hpp"
#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// What a request needs to say how it was asked for.
struct FetchRequestPlan {
  FetchExchangeRequest exchange;
  std::string given_url;  // as the page wrote it, for the refusal text
  std::uint64_t max_body = kDefaultFetchMaxBodyBytes;
  unsigned max_redirects = kDefaultFetchMaxRedirections;
};

[[nodiscard]] Result<FetchRequestPlan> parse_fetch_request(const Invocation& invocation);

[[nodiscard]] bool is_fetch_redirect(long status);

// The next hop of a redirect: the method and body a browser would send, and no credentials
// for another origin.
void follow_fetch_redirect(FetchRequestPlan& plan, long status, FetchUrl next);

[[nodiscard]] bool sets_cookie(const FetchHeaders& headers);

// [[name, value], …] as the page receives them.
[[nodiscard]] Json fetch_headers_json(const FetchHeaders& headers);

// Header bytes are Latin-1; JSON text is UTF-8.
[[nodiscard]] std::string latin1_to_utf8(std::string_view bytes);

}  // namespace tavlo::framework
