// Command grants at dispatch: a refused command never reaches its plugin, only the application's
// own pages reach any command, and the fetch scope goes to the plugin only for the main window.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/capabilities.hpp"
#include "framework/context.hpp"
#include "framework/url_pattern.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::Json;
using testing::FakePlatform;

// A stand-in for plugins the shell has: it counts what reaches it, answers its commands and
// applies a URL scope the way the fetch bridge does.
class RecordingPlugin final : public framework::Plugin {
 public:
  // The counter is taken by reference and shared by the plugins of a test, so it gives their total
  // and must outlive them.
  RecordingPlugin(std::string name, std::vector<std::string> commands, int& reached)
      : name_(std::move(name)), commands_(std::move(commands)), reached_(reached) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  bool handle(framework::App&, const framework::Invocation& invocation) override {
    if (std::find(commands_.begin(), commands_.end(), invocation.command) == commands_.end()) {
      return false;
    }
    // Counted before the scope is looked at, so a URL the scope refuses still counts as having
    // reached the plugin. A command the plugin does not have returns above and is not counted.
    ++reached_;
    if (invocation.args.contains("url")) {
      const auto url = invocation.args["url"].get<std::string>();
      if (!framework::scope_allows(invocation.scope, url)) {
        invocation.responder.reject("url not allowed on the configured scope: " + url);
        return true;
      }
    }
    invocation.responder.resolve(name_ + "|" + invocation.command);
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string> commands_;
  int& reached_;
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::Builder builder([] { return std::make_unique<FakePlatform>(); });
    builder.plugin(
        std::make_unique<RecordingPlugin>("updater", std::vector<std::string>{"check"}, reached_));
    builder.plugin(
        std::make_unique<RecordingPlugin>("http", std::vector<std::string>{"fetch"}, reached_));
    // Registered without commands, so a granted command of this plugin gets as far as the plugin
    // and finds nobody to answer it.
    builder.plugin(
        std::make_unique<RecordingPlugin>("process", std::vector<std::string>{}, reached_));
    builder.invoke_handler([this](framework::App&, const framework::Invocation& invocation) {
      // Counts before looking at the name, so a zero proves that no command at all came this far,
      // whatever it was called.
      ++application_reached_;
      if (invocation.command != "read_session") return false;
      invocation.responder.resolve("session for " + invocation.window_label);
      return true;
    });
    // Uses the generated context, so the grants and the fetch scope come from there, and changing
    // them can change what these tests expect.
    auto app = builder.build(build_generated_context(generated_asset_descriptor()));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  framework::Reply call(std::string_view label, std::string_view key, Json args = Json::object(),
                        std::string_view page_url = "tavlo://localhost/index.html") {
    std::optional<framework::Reply> reply;
    // The responder writes to a local variable by reference, so the answer has to come before
    // dispatch returns. A missing answer is reported and replaced by a failure, so callers can
    // read the result without checking for an empty optional.
    app_->dispatch({std::string(label), std::string(page_url), std::string(key), std::move(args)},
                   framework::Responder([&](framework::Reply r) { reply = std::move(r); }));
    EXPECT_TRUE(reply.has_value()) << key << " was never answered";
    return reply.value_or(framework::Reply(Failure{"unanswered"}));
  }

  int reached_ = 0;
  int application_reached_ = 0;
  // Declared after the counters, so the application and its plugins are destroyed before the
  // integers they refer to.
  std::unique_ptr<framework::App> app_;
};

TEST_F(DispatchTest, ARefusedCommandNeverReachesItsPlugin) {
  for (const auto label : {"person-call", "group-call"}) {
    const auto refused = call(label, "plugin:updater|check");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Command plugin:updater|check not allowed by ACL");
  }
  // Checked before the allowed call, which then raises the count to exactly one and shows that the
  // counter works.
  EXPECT_EQ(reached_, 0);
  const auto allowed = call("main", "plugin:updater|check");
  ASSERT_TRUE(allowed.ok()) << allowed.error();
  EXPECT_EQ(allowed.value(), "updater|check");
  EXPECT_EQ(reached_, 1);
}

TEST_F(DispatchTest, AGrantedCommandThatNoPluginHasIsNotFound) {
  // Both keys pass the grant check and fail afterwards: one plugin lacks the command and the other
  // is not registered. The error names only the part after the bar, so `plugin:process|restart` is
  // reported as `restart`.
  for (const auto key : {"plugin:process|restart", "plugin:store|load"}) {
    const auto reply = call("main", key);
    ASSERT_FALSE(reply.ok()) << key;
    const std::string command = std::string(key).substr(std::string(key).find('|') + 1);
    EXPECT_EQ(reply.error(), "Command " + command + " not found");
  }
}

TEST_F(DispatchTest, TheFetchScopeReachesThePluginOnlyForMain) {
  const Json media = {{"url", "https://media.tavlo.uz/a.png"}};
  const Json plain = {{"url", "http://media.tavlo.uz/a.png"}};
  EXPECT_EQ(call("main", "plugin:http|fetch", media).value(), "http|fetch");
  // Same host and path as the allowed URL, with only the scheme changed. The wording shows who
  // refused: the plugin applied the scope here, while the call window below is stopped by the
  // grants before the plugin is asked.
  const auto outside = call("main", "plugin:http|fetch", plain);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(),
            "url not allowed on the configured scope: http://media.tavlo.uz/a.png");
  const auto call_window = call("person-call", "plugin:http|fetch", media);
  ASSERT_FALSE(call_window.ok());
  EXPECT_EQ(call_window.error(), "Command plugin:http|fetch not allowed by ACL");
}

// The one check of the calling page: the platform only reports the page's URL, so an application
// command from a page the view navigated to must be refused here, as the plugins' are.
TEST_F(DispatchTest, APageOfAnotherOriginIsRefusedEveryCommand) {
  // The URLs hold the application's origin in a query, as the start of a longer host, with a port
  // or user added, in capitals or inside a blob URL, and none of these may match. The calls name
  // the main window, so only the page can cause the refusal.
  for (const auto page_url :
       {"https://evil.example/", "https://evil.example/?next=tavlo://localhost/",
        "tavlo://localhost.evil.example/", "tavlo://localhost:8080/", "tavlo://user@localhost/",
        "TAVLO://LOCALHOST/", "blob:tavlo://localhost/1", "about:blank", "data:text/html,x", ""}) {
    for (const auto key : {"plugin:updater|check", "read_session", "plugin:|read_session"}) {
      const auto reply = call("main", key, Json::object(), page_url);
      ASSERT_FALSE(reply.ok()) << page_url << " " << key;
      EXPECT_EQ(reply.error(), "Command " + std::string(key) + " not allowed by ACL") << page_url;
    }
  }
  EXPECT_EQ(reached_, 0);
  EXPECT_EQ(application_reached_, 0);
}

TEST_F(DispatchTest, EveryPageOfTheApplicationsOriginReachesItsCommands) {
  for (const auto page_url :
       {"tavlo://localhost/index.html", "tavlo://localhost/", "tavlo://localhost",
        "tavlo://localhost/?a=1#b", "tavlo://localhost#b"}) {
    const auto reply = call("main", "read_session", Json::object(), page_url);
    ASSERT_TRUE(reply.ok()) << page_url << ": " << reply.error();
    EXPECT_EQ(reply.value(), "session for main") << page_url;
  }
  EXPECT_EQ(call("main", "plugin:updater|check", Json::object(), "tavlo://localhost/a").value(),
            "updater|check");
}

TEST_F(DispatchTest, APluginKeyWithAnEmptyPluginNameNeverReachesTheApplicationCommands) {
  using namespace std::string_literals;
  // Adds 1048576 characters, so the key is over the length limit whatever it starts with.
  const std::string long_tail(1U << 20U, 'x');
  struct Case {
    std::string key;
    std::string error;
  };
  const auto acl = [](const std::string& key) { return "Command " + key + " not allowed by ACL"; };
  std::vector<Case> cases;
  // The s suffix keeps embedded NULs. `plugin:updater|check\0` is 21 characters long here, whereas
  // a plain C string would end at 20 and become the granted key.
  for (const auto& key :
       {"plugin:|read_session"s, "plugin:"s, "plugin:x"s, "plugin:x|"s, "plugin:|"s,
        "plugin:||read_session"s, "plugin:updater"s, "plugin:updater|"s, "plugin:updater|check\0"s,
        "plugin:updater\0|check"s, "plugin:\0|read_session"s, "plugin:read_session"s}) {
    cases.push_back({key, acl(key)});
  }
  // Length is judged before the grants: this key begins with a granted command and the next with a
  // refused one, yet both get the same error, which does not echo the key.
  cases.push_back({"plugin:updater|check" + long_tail, "Command key too long"});
  cases.push_back({"plugin:|read_session" + long_tail, "Command key too long"});
  cases.push_back({"read_session" + long_tail, "Command key too long"});
  for (const auto label : {"main", "person-call"}) {
    for (const auto& [key, error] : cases) {
      const auto reply = call(label, key);
      // Only the first 40 characters are printed, so a failure does not fill the log with a
      // megabyte of padding.
      ASSERT_FALSE(reply.ok()) << label << " " << key.substr(0, 40);
      EXPECT_EQ(reply.error(), error) << label << " " << key.substr(0, 40);
    }
  }
  // Checked before the last loop, because keys without the plugin prefix may well be handed to the
  // application, which counts them.
  EXPECT_EQ(application_reached_, 0);
  EXPECT_EQ(reached_, 0);

  // An application key with a NUL or in another case is no command of the application's.
  for (const auto& key : {"read_session\0"s, "PLUGIN:|read_session"s, ""s}) {
    // Not refused by the grants but not found: the prefix is matched by exact case, so `PLUGIN:`
    // does not make a plugin key.
    const auto reply = call("main", key);
    ASSERT_FALSE(reply.ok()) << key;
    EXPECT_EQ(reply.error(), "Command " + key + " not found");
  }
}

TEST_F(DispatchTest, ApplicationCommandsReachTheHandlerFromEveryWindow) {
  // The call windows, which are denied the updater above, still get the application's own
  // commands. These depend on the calling page, not on a grant for the window.
  for (const auto label : {"main", "person-call", "group-call"}) {
    EXPECT_EQ(call(label, "read_session").value(), "session for " + std::string(label));
  }
}

}  // namespace
}  // namespace tavlo
