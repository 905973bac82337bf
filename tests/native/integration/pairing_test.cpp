// The whole road of a first start in the real program: the embedded client shows the pairing
// screen, the (stand-in) service approves it, and the tokens land in the real Secret Service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/process.hpp"

namespace tavlo {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::shell_output;

// The built client's default service address.
constexpr const char* kStandInOrigin = "http://127.0.0.1:8090";
constexpr const char* kVaultTarget = "primary-session.uz.tavlo.desktop";

nlohmann::json logged_requests(const std::string& path_prefix) {
  const auto text = shell_output(std::string("curl -sf '") + kStandInOrigin +
                                 "/__control/requests?path=" + path_prefix + "'");
  const auto answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return answer.is_object() && answer.contains("data") ? answer["data"] : nlohmann::json();
}

bool vault_holds_session() {
  // Attributes only: the secret itself is never printed.
  const auto entry = shell_output(std::string("secret-tool search --all target ") + kVaultTarget +
                                  " 2>&1 | grep -a '^attribute.user = ' || true");
  return entry.find("primary-session") != std::string::npos;
}

TEST(FirstStart, PairsInTheRealWindowAndKeepsTheSessionInTheSecretService) {
  ChildProcess stand_in("/bin/bash",
                        {"-c", std::string("cd ") + TAVLO_SOURCE_DIR +
                                   " && exec node --import tsx e2e/stand-in/main.ts --port 8090"
                                   " --demo --approve-after 1500"});
  ASSERT_TRUE(eventually([] {
    return shell_output(std::string("curl -sf ") + kStandInOrigin + "/__control/health") != "";
  })) << stand_in.stderr_text();
  ASSERT_FALSE(vault_holds_session());

  ChildProcess program(TAVLO_BINARY, {});
  // The pairing screen asked the service for a ticket, from the embedded page's own origin.
  ASSERT_TRUE(eventually(
      [] {
        const auto tickets = logged_requests("/identity/desktop-pairing");
        return tickets.is_array() && !tickets.empty();
      },
      30s))
      << program.stderr_text();
  const auto first = logged_requests("/identity/desktop-pairing").front();
  EXPECT_EQ(first["method"], "POST");
  EXPECT_EQ(first["headers"]["origin"], "tavlo://localhost");

  // The demo service approves; the window stores the tokens and boots with them.
  ASSERT_TRUE(eventually(vault_holds_session, 30s)) << program.stderr_text();
  ASSERT_TRUE(eventually(
      [] {
        const auto boots = logged_requests("/desktop/bootstrap");
        if (!boots.is_array()) return false;
        for (const auto& boot : boots) {
          if (boot["headers"]["authorization"].is_string() && boot["status"] == 200) return true;
        }
        return false;
      },
      30s));

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_for(10s), 0);
  stand_in.signal(SIGTERM);
  (void)stand_in.wait_for(10s);
}

}  // namespace
}  // namespace tavlo
