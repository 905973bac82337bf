// What the single-instance lock trusts in the runtime directory, decided over (owner, mode) alone:
// the other user of the cases below needs no account on the machine.

#include "platform/linux/instance_path_trust.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavlo {
namespace {

using platform::check_instance_path;
using platform::check_listener;
using platform::InstancePath;
using platform::Openness;
using platform::PathFacts;

constexpr uid_t kMe = 1000;
constexpr uid_t kOtherUser = 1001;

// A planted lock file or socket directory let another user take a second start's arguments and
// end it with no window.
TEST(InstancePathTrust, OnlyThisUsersOwnFileAndDirectoryOfTheRightTypeAreTrusted) {
  struct Case {
    InstancePath kind;
    uid_t owner;
    mode_t mode;
    std::optional<Openness> trusted;  // nothing: refused
    const char* refusal;
  };
  const auto file = InstancePath::LockFile;
  const auto dir = InstancePath::SocketDirectory;
  const Case cases[] = {
      {file, kMe, S_IFREG | 0600, Openness::Private, ""},
      {file, kMe, S_IFREG | 0400, Openness::Private, ""},
      {file, kMe, S_IFREG | 0644, Openness::OpenToOthers, ""},
      {file, kMe, S_IFREG | 0604, Openness::OpenToOthers, ""},
      {file, kMe, S_IFREG | 0660, Openness::WritableByOthers, ""},
      {file, kMe, S_IFREG | 0666, Openness::WritableByOthers, ""},
      {file, kOtherUser, S_IFREG | 0600, std::nullopt,
       "/r/app-sim belongs to another user (uid 1001)"},
      {file, 0, S_IFREG | 0600, std::nullopt, "/r/app-sim belongs to another user (uid 0)"},
      {file, kMe, S_IFLNK | 0777, std::nullopt, "/r/app-sim is a symbolic link"},
      {file, kOtherUser, S_IFLNK | 0777, std::nullopt, "/r/app-sim is a symbolic link"},
      {file, kMe, S_IFDIR | 0700, std::nullopt, "/r/app-sim is not a regular file"},
      {file, kMe, S_IFIFO | 0600, std::nullopt, "/r/app-sim is not a regular file"},
      {file, kMe, S_IFSOCK | 0600, std::nullopt, "/r/app-sim is not a regular file"},
      {dir, kMe, S_IFDIR | 0700, Openness::Private, ""},
      {dir, kMe, S_IFDIR | 0755, Openness::OpenToOthers, ""},
      {dir, kMe, S_IFDIR | 0711, Openness::OpenToOthers, ""},
      {dir, kMe, S_IFDIR | 0770, Openness::WritableByOthers, ""},
      {dir, kMe, S_IFDIR | 01777, Openness::WritableByOthers, ""},
      {dir, kOtherUser, S_IFDIR | 0700, std::nullopt,
       "/r/app-sim belongs to another user (uid 1001)"},
      {dir, kOtherUser, S_IFDIR | 01777, std::nullopt,
       "/r/app-sim belongs to another user (uid 1001)"},
      {dir, kMe, S_IFLNK | 0777, std::nullopt, "/r/app-sim is a symbolic link"},
      {dir, kMe, S_IFREG | 0700, std::nullopt, "/r/app-sim is not a directory"},
      {dir, kMe, S_IFSOCK | 0700, std::nullopt, "/r/app-sim is not a directory"},
  };
  for (const auto& c : cases) {
    const auto result = check_instance_path("/r/app-sim", PathFacts{c.owner, c.mode}, kMe, c.kind);
    const std::string what = std::to_string(static_cast<int>(c.kind)) + " uid " +
                             std::to_string(c.owner) + " mode " + std::to_string(c.mode);
    ASSERT_EQ(result.ok(), c.trusted.has_value()) << what;
    if (c.trusted) {
      EXPECT_EQ(*result, *c.trusted) << what;
    } else {
      EXPECT_EQ(result.error(), c.refusal) << what;
    }
  }
}

TEST(InstancePathTrust, TheListenerReachedMustRunAsThisUser) {
  EXPECT_TRUE(check_listener("/r/app-sic/app-siw", kMe, kMe).ok());
  const auto foreign = check_listener("/r/app-sic/app-siw", kOtherUser, kMe);
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error(),
            "the process listening on /r/app-sic/app-siw belongs to another user (uid 1001)");
  EXPECT_FALSE(check_listener("/r/app-sic/app-siw", 0, kMe).ok());
}

}  // namespace
}  // namespace tavlo
