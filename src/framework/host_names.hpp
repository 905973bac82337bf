#pragma once

// The port that spells an internationalised host name in ASCII (its punycode form, "xn--…"), as
// the web engine itself does for a link it follows: a handler given the Unicode form shows a name
// that may look like another one (a Cyrillic "а" for a Latin "a").

#include <memory>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

class HostNameEncoder {
 public:
  virtual ~HostNameEncoder() = default;
  // `host` in UTF-8, without port or user; refused when it is no valid host name.
  [[nodiscard]] virtual Result<std::string> to_ascii(std::string_view host) const = 0;
};

// The operating system's (src/platform/<os>/).
[[nodiscard]] std::shared_ptr<HostNameEncoder> create_default_host_name_encoder();

}  // namespace tavlo::framework
