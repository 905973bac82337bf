#pragma once

// The patterns of the command grants: window labels and the URL scopes that the HTTP fetch bridge
// and the URL opener apply to the URLs they are given.

#include <string>
#include <string_view>

#include "framework/invocation.hpp"

namespace tavlo::framework {

// `*` (or `**`) matches any run of characters, "/" included; every other character matches
// itself.
[[nodiscard]] bool glob_match(std::string_view pattern, std::string_view text);

// Whether `url` holds what no URL may carry as it is: a byte that is not well-formed UTF-8, a
// control or formatting character (bidirectional ones among them), white space of any kind, or a
// code point Unicode marks default-ignorable (drawn as nothing: joiners, variation selectors,
// fillers, tags). A program handed such a text may read it as more than one URL or argument, and
// a user may see another URL in it.
[[nodiscard]] bool has_unsafe_character(std::string_view url);

// Whether `url` matches the scope pattern `pattern`. A URL with an unsafe character (above)
// matches nothing. Scheme and host compare without case. A
// pattern with "//" matches scheme, authority and the rest one by one
// ("https://storage.tavlo.uz/**" admits that scheme and host, default port, with any path;
// "https://*" every https URL); any other pattern is a glob over the whole URL ("mailto:*").
[[nodiscard]] bool url_matches(std::string_view pattern, std::string_view url);

// Whether the scope admits `url`: it matches an allowed entry's "url" pattern and no denied one.
// The plugin that applies the scope keeps its own refusal text.
[[nodiscard]] bool scope_allows(const CommandScope& scope, std::string_view url);

}  // namespace tavlo::framework
