// The window always stays the application: what a web view may navigate to, and which user clicks
// reach the system's handler (through the opener's grants and scope, from `main` only).

#include "framework/navigation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/opener.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_system_opener.hpp"

namespace tavlo {
namespace {

using framework::NavigationRequest;
using framework::NavigationTarget;
using framework::NavigationTrigger;
using framework::NavigationVerdict;

constexpr auto kClick = NavigationTrigger::UserLinkClick;
constexpr auto kOther = NavigationTrigger::Other;
constexpr auto kFrame = NavigationTarget::Frame;
constexpr auto kNewWindow = NavigationTarget::NewWindow;

struct Case {
  std::string url;
  NavigationTarget target;
  NavigationTrigger trigger;
  NavigationVerdict verdict;
};

// A plain click on a phone number replaced the whole application with the engine's error page;
// location.href and window.open loaded foreign pages into the application's view.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // The application's own pages navigate as before, whoever asks.
      {"tavlo://localhost/index.html", kFrame, kOther, NavigationVerdict::Load},
      {"tavlo://localhost/index.html#/chats", kFrame, kClick, NavigationVerdict::Load},
      // A user's click on a web, mail or phone link leaves through the opener, in a frame or not.
      {"tel:+998901234567", kFrame, kClick, NavigationVerdict::OpenWithSystem},
      {"TEL:+998901234567", kFrame, kClick, NavigationVerdict::OpenWithSystem},
      {"mailto:yordam@tavlo.uz", kFrame, kClick, NavigationVerdict::OpenWithSystem},
      {"https://tavlo.uz/yordam", kFrame, kClick, NavigationVerdict::OpenWithSystem},
      {"http://example.com/", kNewWindow, kClick, NavigationVerdict::OpenWithSystem},
      // Any other click goes nowhere.
      {"ftp://example.com/x", kFrame, kClick, NavigationVerdict::Refuse},
      {"file:///etc/passwd", kFrame, kClick, NavigationVerdict::Refuse},
      {"javascript:alert(1)", kFrame, kClick, NavigationVerdict::Refuse},
      {"tavlo://localhost/index.html", kNewWindow, kClick, NavigationVerdict::Refuse},
      // Not a click: phone, mail and unknown schemes are refused.
      {"tel:+998901234567", kFrame, kOther, NavigationVerdict::Refuse},
      {"mailto:a@b.uz", kFrame, kOther, NavigationVerdict::Refuse},
      {"x-unknown:thing", kFrame, kOther, NavigationVerdict::Refuse},
      {"file:///etc/passwd", kFrame, kOther, NavigationVerdict::Refuse},
      {"", kFrame, kOther, NavigationVerdict::Refuse},
      {"no scheme at all", kFrame, kOther, NavigationVerdict::Refuse},
      // A script, a form, a meta refresh, a child's top.location or a drop sent foreign pages
      // their requests before the answer was refused: web pages are refused before they leave.
      {"http://127.0.0.1:8090/begona?joy=1", kFrame, kOther, NavigationVerdict::Refuse},
      {"https://maps.example/embed", kFrame, kOther, NavigationVerdict::Refuse},
      {"HTTPS://evil.example/", kFrame, kOther, NavigationVerdict::Refuse},
      // A script's blob: or data: link with a file name was saved into the home directory.
      {"blob:tavlo://localhost/0b9d5c1e-2f6a-4d43-9a39-4a5c0c1f8e21", kFrame, kOther,
       NavigationVerdict::Refuse},
      {"blob:tavlo://localhost/0b9d5c1e-2f6a-4d43-9a39-4a5c0c1f8e21", kFrame, kClick,
       NavigationVerdict::Refuse},
      {"data:text/plain,pwned", kFrame, kOther, NavigationVerdict::Refuse},
      {"data:text/html,<p>x</p>", kFrame, kClick, NavigationVerdict::Refuse},
      // The empty documents libraries put in frames.
      {"about:blank", kFrame, kOther, NavigationVerdict::Load},
      {"about:srcdoc", kFrame, kOther, NavigationVerdict::Load},
      // Pages open no windows: only the framework's own command does.
      {"https://evil.example/", kNewWindow, kOther, NavigationVerdict::Refuse},
      {"tavlo://localhost/index.html", kNewWindow, kOther, NavigationVerdict::Refuse},
      {"about:blank", kNewWindow, kOther, NavigationVerdict::Refuse},
  };
  return table;
}

TEST(JudgeNavigation, KeepsTheViewOnTheApplicationAndSendsOnlyUserLinkClicksOut) {
  for (const auto& [url, target, trigger, verdict] : cases()) {
    const auto judged = framework::judge_navigation({"main", url, target, trigger});
    EXPECT_EQ(judged, verdict) << url << " target " << static_cast<int>(target) << " trigger "
                               << static_cast<int>(trigger);
  }
}

TEST(JudgeNavigation, TheMainFrameShowsOnlyTheApplicationsOwnPages) {
  EXPECT_TRUE(framework::main_frame_may_show("tavlo://localhost/index.html"));
  for (const auto* url :
       {"https://evil.example/", "about:blank", "tavlo://localhost.evil/",
        "tavlo://other/index.html", "data:text/html,x", "tel:+998901234567", ""}) {
    EXPECT_FALSE(framework::main_frame_may_show(url)) << url;
  }
}

class NavigateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    builder.plugin(
        std::make_unique<framework::OpenerPlugin>(framework::LinkInterception::On, system_));
    auto app = builder.build(build_generated_context(generated_asset_descriptor()));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  std::vector<std::string> opened() const {
    std::vector<std::string> urls;
    for (const auto& [url, application] : system_->opened) urls.push_back(url);
    return urls;
  }

  std::shared_ptr<testing::FakeSystemOpener> system_ =
      std::make_shared<testing::FakeSystemOpener>();
  std::unique_ptr<framework::App> app_;
};

TEST_F(NavigateTest, OnlyTheUserClicksTheOpenerAdmitsFromMainReachTheSystem) {
  for (const auto& [url, target, trigger, verdict] : cases()) {
    EXPECT_EQ(app_->navigate({"main", url, target, trigger}), verdict) << url;
  }
  EXPECT_EQ(opened(), (std::vector<std::string>{"tel:+998901234567", "TEL:+998901234567",
                                                "mailto:yordam@tavlo.uz", "https://tavlo.uz/yordam",
                                                "http://example.com/"}));
}

TEST_F(NavigateTest, AClickTheOpenerRefusesOrFromACallWindowOpensNothingAndLeavesTheView) {
  const std::vector<NavigationRequest> refused = {
      {"person-call", "tel:+998901234567", kFrame, kClick},
      {"group-call", "https://tavlo.uz/", kFrame, kClick},
      {"main", "tel:+998 90 123", kFrame, kClick},
      {"main", "mailto:a@b.uz?attach=/etc/passwd", kFrame, kClick},
  };
  for (const auto& request : refused) {
    EXPECT_EQ(app_->navigate(request), NavigationVerdict::OpenWithSystem) << request.url;
  }
  EXPECT_TRUE(opened().empty());
}

}  // namespace
}  // namespace tavlo
