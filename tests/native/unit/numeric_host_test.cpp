// Hosts written as numbers read as a browser reads them (the expected forms are what Node's WHATWG
// URL gives for the same hosts): one spelling of each address, none for what is no address.

#include "framework/numeric_host.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavlo {
namespace {

struct NumericHostCase {
  std::string written;
  std::optional<std::string> normal;  // nothing: a browser refuses the host
};

TEST(NumericHostTest, Ipv4HostsLeaveInDottedDecimal) {
  const std::vector<NumericHostCase> cases = {
      {"0x7f.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"127.1", "127.0.0.1"},
      {"0177.0.0.1", "127.0.0.1"},
      {"0x", "0.0.0.0"},
      {"1.2.3.4.", "1.2.3.4"},
      {"0x7f.0.0.0x1", "127.0.0.1"},
      {"4294967295", "255.255.255.255"},
      {"4294967296", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"1.256.0.0", std::nullopt},
      {"1.2.65536", std::nullopt},
      {"09.1", std::nullopt},
      {"1..2", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [written, normal] : cases) {
    EXPECT_TRUE(framework::ends_in_a_number(written)) << written;
    EXPECT_EQ(framework::ipv4_normal_form(written), normal) << written;
  }
  for (const auto* name : {"tavlo.uz", "0x1g", "example.com.", "1.2.3.x", "xn--e1afmkfd", ""}) {
    EXPECT_FALSE(framework::ends_in_a_number(name)) << name;
  }
}

TEST(NumericHostTest, Ipv6AddressesLeaveInTheirShortestForm) {
  const std::vector<NumericHostCase> cases = {
      {"0:0::1", "::1"},
      {"::", "::"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
      {"1:0:0:0:2:0:0:3", "1::2:0:0:3"},
      {"::ffff:1.2.3.4", "::ffff:102:304"},
      {"::1.2.3.4", "::102:304"},
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
      {"::1:2:3:4:5:6:7", "0:1:2:3:4:5:6:7"},
      {"ABCD::EF", "abcd::ef"},
      {"1::2::3", std::nullopt},
      {"::01.2.3.4", std::nullopt},
      {"1:2:3:4:5:6:7:8:9", std::nullopt},
      {"::1%25eth0", std::nullopt},
      {"12345::", std::nullopt},
      {"::1.2.3", std::nullopt},
      {"evil.com", std::nullopt},
      {":1", std::nullopt},
      {"1:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [written, normal] : cases) {
    EXPECT_EQ(framework::ipv6_normal_form(written), normal) << written;
  }
}

}  // namespace
}  // namespace tavlo
