// The URL opener's rewrite: what it would hand to the system, handed to it again, is accepted and
// left as it is, and reads (scheme, host, port, user part, mail recipients and headers) as the
// given URL did; nothing it hands over has an unsafe character.

#include <cstddef>
#include <cstdint>

#include "framework/host_names.hpp"
#include "framework/opener.hpp"
#include "framework/url_pattern.hpp"
#include "fuzz_app.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto host_names = tavlo::framework::create_default_host_name_encoder();
  const auto url = tavlo::fuzz::text_of(data, size);
  const auto handed = tavlo::framework::url_to_hand_over(url, host_names.get());
  if (!handed) return 0;
  if (tavlo::framework::has_unsafe_character(*handed)) tavlo::fuzz::broken("unsafe character");
  const auto again = tavlo::framework::url_to_hand_over(*handed, host_names.get());
  if (!again) tavlo::fuzz::broken("the handed-over form is refused");
  if (*again != *handed) tavlo::fuzz::broken("the handed-over form is not its own form");
  const auto given = tavlo::framework::read_url(url, host_names.get());
  const auto read = tavlo::framework::read_url(*handed, host_names.get());
  if (!given || !read || given.value() != read.value()) {
    tavlo::fuzz::broken("the handed-over form names something else");
  }
  return 0;
}
