#pragma once

// Hosts written as numbers, in the one form a browser reads them in: "0x7f.1", "2130706433",
// "127.1" and "0177.0.0.1" all name 127.0.0.1, "[0:0::1]" names [::1]. A scope matched against
// another spelling of the same address would let it through, and a handler may read the spelling
// another way.

#include <optional>
#include <string>
#include <string_view>

namespace tavlo::framework {

// Whether a browser reads the ASCII host `host` as an IPv4 address: its last label (a trailing
// "." aside) is a number, decimal, octal ("0…") or hexadecimal ("0x…").
[[nodiscard]] bool ends_in_a_number(std::string_view host);

// The dotted decimal form of an IPv4 host written as a browser reads it (one to four numbers,
// each decimal, octal or hexadecimal, the last one filling the bytes left); nothing when it is no
// such address ("1.2.3.4.5", "256.0.0.1").
[[nodiscard]] std::optional<std::string> ipv4_normal_form(std::string_view host);

// The shortest form of an IPv6 address given without its brackets (lower case, the first longest
// run of two or more zero pieces as "::", an embedded IPv4 part as hexadecimal pieces); nothing
// when it is no such address.
[[nodiscard]] std::optional<std::string> ipv6_normal_form(std::string_view address);

}  // namespace tavlo::framework
