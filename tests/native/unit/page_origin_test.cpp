// Which pages are the application's own, and what the web view may give a page.

#include "framework/page_origin.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "framework/page_permissions.hpp"
#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::PermissionAnswer;
using framework::PermissionKind;

// Pins how an origin is cut out of a page's URL, and which permissions a page gets by its URL. The
// decision is tested first as a plain function and then through the callback the application hands
// to the platform, which shows that the two are connected.
TEST(UrlOrigin, IsTheSchemeAndAuthorityOfTheUrl) {
  struct Case {
    std::string_view url;
    std::string_view origin;
  };
  for (const auto& [url, origin] : std::initializer_list<Case>{
           {"tavlo://localhost/index.html", "tavlo://localhost"},
           {"tavlo://localhost", "tavlo://localhost"},
           {"tavlo://localhost?x=1", "tavlo://localhost"},
           {"tavlo://localhost#top", "tavlo://localhost"},
           {"https://example.com:8443/a/b", "https://example.com:8443"},
           {"https://example.com/?next=tavlo://localhost/", "https://example.com"},
           {"tavlo://localhost.evil.example/", "tavlo://localhost.evil.example"},
           {"tavlo://user@localhost/", "tavlo://user@localhost"},
           {"about:blank", ""},
           {"data:text/html,<p>x</p>", ""},
           {"", ""},
       }) {
    EXPECT_EQ(framework::url_origin(url), origin) << url;
  }
}

TEST(DecidePermission, OnlyTheApplicationsOwnPagesGetMediaDevicesAndNotifications) {
  const std::initializer_list<std::string_view> own = {"tavlo://localhost/index.html",
                                                       "tavlo://localhost/"};
  const std::initializer_list<std::string_view> foreign = {
      "https://evil.example/", "tavlo://localhost.evil.example/", "about:blank", ""};
  for (const auto kind : {PermissionKind::UserMedia, PermissionKind::DeviceInfo,
                          PermissionKind::Notifications, PermissionKind::Other}) {
    // Other stands for kinds that are refused even to the application's own pages.
    const auto granted =
        kind == PermissionKind::Other ? PermissionAnswer::Deny : PermissionAnswer::Allow;
    for (const auto url : own) {
      EXPECT_EQ(framework::decide_permission({"main", std::string(url), kind}), granted) << url;
    }
    for (const auto url : foreign) {
      EXPECT_EQ(framework::decide_permission({"main", std::string(url), kind}),
                PermissionAnswer::Deny)
          << url;
    }
  }
}

TEST(DecidePermission, IsWhatTheApplicationAnswersThePlatformWith) {
  const auto fake = testing::make_fake_app();
  // A reference into the fake's platform, so fake has to outlive it.
  const auto& decide = fake.platform->setup.on_permission_request;
  ASSERT_TRUE(decide);
  EXPECT_EQ(decide({"main", "tavlo://localhost/index.html", PermissionKind::UserMedia}),
            PermissionAnswer::Allow);
  EXPECT_EQ(decide({"main", "https://evil.example/", PermissionKind::UserMedia}),
            PermissionAnswer::Deny);
}

}  // namespace
}  // namespace tavlo
