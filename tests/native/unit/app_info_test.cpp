// The application's identity as the page reads it through "plugin:app|...".

#include "framework/app_info.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;

// Runs the plugin inside an application built from the generated configuration over a fake
// platform, with no window created.
class AppInfoPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration the shell is built with, so the answers are the ones the page gets.
    auto context = build_generated_context(generated_asset_descriptor());
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    builder.plugin(std::make_unique<framework::AppInfoPlugin>());
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app.ok());
    app_ = std::move(app.value());
  }

  // Gives nullopt when the plugin does not recognise the command. The responder writes to a local
  // by reference, so this works only for commands answered before handle() returns; a later answer
  // would write to a dead variable.
  std::optional<Reply> call(std::string command, Json args = Json::object()) {
    std::optional<Reply> reply;
    Invocation invocation{std::move(command),
                          std::move(args),
                          "person-call",
                          Responder([&](Reply r) { reply = std::move(r); }),
                          {}};
    if (!app_->plugin<framework::AppInfoPlugin>()->handle(*app_, invocation)) return std::nullopt;
    return reply;
  }

  std::unique_ptr<framework::App> app_;
};

TEST_F(AppInfoPluginTest, AnswersTheConfiguredIdentity) {
  // The arrow needs a reply to be there, so these lines also rely on each command being recognised
  // and answered at once.
  EXPECT_EQ(call("version")->value(), Json("0.3.1"));
  EXPECT_EQ(call("name")->value(), Json("Tavlo"));
  EXPECT_EQ(call("identifier")->value(), Json("uz.tavlo.desktop"));
  EXPECT_EQ(call("framework_version")->value(), Json(framework::kFrameworkVersion));
  EXPECT_EQ(call("supports_multiple_windows")->value(), Json(true));
  // Null is a successful answer here, unlike the nullopt of an unknown command.
  EXPECT_EQ(call("bundle_type")->value(), Json(nullptr));
}

TEST_F(AppInfoPluginTest, ListenersNeedAnEventName) {
  EXPECT_EQ(call("register_listener", {{"event", "app-event"}})->value(), Json(nullptr));
  // The command is recognised, so there is a reply, but it is an error because "event" is missing.
  EXPECT_FALSE(call("remove_listener", Json::object())->ok());
}

TEST_F(AppInfoPluginTest, UnknownCommandIsNotRecognised) {
  // An unknown command is turned down by handle() itself and gets no error reply.
  EXPECT_EQ(call("set_app_theme"), std::nullopt);
}

}  // namespace
}  // namespace tavlo
