// The vault over the real Secret Service. Runs inside dbus-run-session with an unlocked
// gnome-keyring; without a reachable Secret Service the cases are skipped, not failed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/vault.hpp"
#include "platform/linux/secret_credential_store.hpp"

namespace tavlo::platform {
namespace {

// Each run its own identifier, so a real session on the machine is never touched.
std::string test_identifier() {
  return "uz.tavlo.desktop.test-" + std::to_string(::getpid());
}

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto probe = store.read(session_target_name(identifier));
    if (!probe.ok() && probe.error().kind == CredentialErrorKind::kNoStorageAccess) {
      GTEST_SKIP() << "no Secret Service reachable: " << display_text(probe.error());
    }
  }
  void TearDown() override { (void)store.remove(session_target_name(identifier)); }

  SessionEntry entry() { return session_entry(store, identifier).value(); }

  SecretCredentialStore store;
  std::string identifier = test_identifier();
};

TEST_F(SecretStoreTest, NonAsciiSessionSurvivesARoundTrip) {
  // Latin, Cyrillic, Uzbek apostrophe, an astral emoji and a NUL.
  const std::string session = std::string("{\"t\":\"O\xCA\xBBzbekiston \xD0\xA2\xD0\xBE\xD1\x88") +
                              "\xD0\xBA\xD0\xB5\xD0\xBD\xD1\x82 \xF0\x9F\x98\x80\"}" +
                              std::string(1, '\0');
  ASSERT_TRUE(entry().write(session).ok());
  auto read = entry().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), session);
}

TEST_F(SecretStoreTest, IsFoundAgainByANewStoreAndReplacedByTheNextWrite) {
  ASSERT_TRUE(entry().write("first").ok());
  ASSERT_TRUE(entry().write("second").ok());
  SecretCredentialStore later;
  auto read = session_entry(later, identifier).value().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), "second");
}

TEST_F(SecretStoreTest, StoresTheSecretAsUtf16LittleEndian) {
  ASSERT_TRUE(entry().write("Ab").ok());
  auto raw = store.read(session_target_name(identifier));
  ASSERT_TRUE(raw.ok());
  const auto bytes = raw.value().bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{'A', 0, 'b', 0}));
}

TEST_F(SecretStoreTest, ReadAndClearWhenNothingIsStored) {
  auto read = entry().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), std::nullopt);
  EXPECT_EQ(entry().remove().value(), Removal::kNothingStored);
}

TEST_F(SecretStoreTest, ClearRemovesTheStoredSession) {
  ASSERT_TRUE(entry().write("s").ok());
  EXPECT_EQ(entry().remove().value(), Removal::kDeleted);
  EXPECT_EQ(entry().read().value(), std::nullopt);
  EXPECT_EQ(entry().remove().value(), Removal::kNothingStored);
}

TEST_F(SecretStoreTest, EmptySessionIsStoredAsEmpty) {
  ASSERT_TRUE(entry().write("").ok());
  EXPECT_EQ(entry().read().value(), "");
}

TEST_F(SecretStoreTest, OverLimitSessionLeavesTheStoredOneInPlace) {
  ASSERT_TRUE(entry().write("kept").ok());
  EXPECT_EQ(entry().write(std::string(1281, 'a')).error(),
            "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
  EXPECT_EQ(entry().read().value(), "kept");
}

TEST(SecretStoreDeathTest, NoSessionBusMeansNoStorageAccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so no earlier bus connection is reused.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavlo-test-bus", 1);
        SecretCredentialStore store;
        auto read = session_entry(store, test_identifier()).value().read();
        std::fprintf(stderr, "%s\n", read.ok() ? "read succeeded" : read.error().c_str());
        std::_Exit(read.ok() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^Couldn't access platform secure storage: ");
}

}  // namespace
}  // namespace tavlo::platform
