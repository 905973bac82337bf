// OS information for the page: the locale as a BCP-47 tag and the cheap system facts.

#include "framework/os_info.hpp"

#include <gtest/gtest.h>

#include <map>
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

// Checks how a POSIX locale name becomes a BCP-47 tag on three levels: the bare conversion, the
// choice among the environment variables, and the plugin commands that answer a page. The variable
// lookup is a function passed in, so the tests feed it from a map and do not depend on the
// environment they run in. The fixture's lookup reads its map when it is called, which lets a test
// change the variables between two commands.
TEST(PosixLocaleToBcp47, ConvertsLocaleNames) {
  // The codeset after the dot is dropped. A modifier counts where it names a script, which goes
  // between language and region (@cyrillic gives uz-Cyrl-UZ), while @euro vanishes. Case is
  // normalised, so EN_us gives en-US.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en_US.UTF-8", "en-US"},
      {"uz_UZ.UTF-8", "uz-UZ"},
      {"uz_UZ.UTF-8@cyrillic", "uz-Cyrl-UZ"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"de_DE@euro", "de-DE"},
      {"ru_RU", "ru-RU"},
      {"fr", "fr"},
      {"es_419.UTF-8", "es-419"},
      {"EN_us", "en-US"},
      {"en-GB", "en-GB"},
      {"C", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"C.utf8", std::nullopt},
      {"POSIX", std::nullopt},
      {"", std::nullopt},
      {"e", std::nullopt},
      {"en_USA", std::nullopt},
      {"/usr/share/locale", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(framework::posix_locale_to_bcp47(name), expected) << name;
  }
}

TEST(SystemLocale, FollowsTheCLibrarysOrderOfVariables) {
  using Env = std::map<std::string, std::string>;
  // The search order is LC_ALL, LC_MESSAGES, LANG. An empty LC_ALL counts as unset and LANG
  // decides, but LC_ALL=POSIX ends the search without a tag even though LANG holds en_US.UTF-8.
  const std::pair<Env, std::optional<std::string>> cases[] = {
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US.UTF-8"}}, "de-DE"},
      {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US.UTF-8"}}, "fr-FR"},
      {{{"LC_ALL", ""}, {"LANG", "uz_UZ.UTF-8"}}, "uz-UZ"},
      {{{"LANG", "C"}}, std::nullopt},
      {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [env, expected] : cases) {
    // The init-capture is needed because a structured binding could not be captured by name before
    // C++20.
    const auto lookup = [&env = env](const char* name) -> const char* {
      const auto found = env.find(name);
      return found == env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(framework::system_locale(lookup), expected);
  }
}

class OsInfoPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    builder.plugin(
        std::make_unique<framework::OsInfoPlugin>([this](const char* name) -> const char* {
          const auto found = env.find(name);
          return found == env.end() ? nullptr : found->second.c_str();
        }));
    auto app = builder.build(framework::Context{});
    ASSERT_TRUE(app.ok());
    app_ = std::move(app.value());
  }

  std::optional<Reply> call(std::string command) {
    std::optional<Reply> reply;
    Invocation invocation{std::move(command),
                          Json::object(),
                          "main",
                          Responder([&](Reply r) { reply = std::move(r); }),
                          {}};
    // A command the plugin does not take gives nullopt, as hostname does below. The responder
    // writes to a local variable, so an answer has to arrive before this function returns.
    if (!app_->plugin<framework::OsInfoPlugin>()->handle(*app_, invocation)) return std::nullopt;
    return reply;
  }

  // Declared before app_ so that it is destroyed after it: the plugin's lookup refers to this map.
  std::map<std::string, std::string> env;
  std::unique_ptr<framework::App> app_;
};

TEST_F(OsInfoPluginTest, LocaleAnswersTheTagOrNull) {
  env = {{"LANG", "en_US.UTF-8"}};
  EXPECT_EQ(call("locale")->value(), Json("en-US"));
  env = {{"LANG", "C"}};
  EXPECT_EQ(call("locale")->value(), Json(nullptr));
}

TEST_F(OsInfoPluginTest, SystemFactsMatchWhatThePageIsGivenAtStart) {
  const auto os = framework::current_os();
  EXPECT_EQ(os.platform, "linux");
  EXPECT_EQ(os.family, "unix");
  EXPECT_FALSE(os.arch.empty());
  EXPECT_EQ(call("platform")->value(), Json("linux"));
  EXPECT_EQ(call("os_type")->value(), Json("linux"));
  EXPECT_EQ(call("family")->value(), Json("unix"));
  EXPECT_EQ(call("arch")->value(), Json(os.arch));
  EXPECT_EQ(call("version")->value(), Json(os.version));
  EXPECT_EQ(call("exe_extension")->value(), Json(""));
  EXPECT_EQ(call("hostname"), std::nullopt);
}

}  // namespace
}  // namespace tavlo
