// Host names in ASCII through libidn2: IDNA2008 with the UTS #46 mapping, non-transitional (so
// "ß" stays itself, as browsers keep it).

#include <idn2.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "framework/host_names.hpp"

namespace tavlo::platform {
namespace {

class Idn2HostNameEncoder final : public framework::HostNameEncoder {
 public:
  [[nodiscard]] Result<std::string> to_ascii(std::string_view host) const override {
    const std::string input(host);
    if (input.find('\0') != std::string::npos) return fail("the host name holds a NUL");
    char* output = nullptr;
    const int status =
        idn2_to_ascii_8z(input.c_str(), &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (status != IDN2_OK) {
      return fail("the host name " + input + " has no ASCII form: " + idn2_strerror(status));
    }
    std::string ascii(output);
    idn2_free(output);
    return ascii;
  }
};

}  // namespace
}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<HostNameEncoder> create_default_host_name_encoder() {
  return std::make_shared<platform::Idn2HostNameEncoder>();
}

}  // namespace tavlo::framework
