// The key/value store plugin: resource ids, the file round trip, autosave and what a crash or a
// damaged file leaves behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/command_args.hpp"
#include "framework/store.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using framework::StorePlugin;

constexpr auto kPatience = std::chrono::seconds(5);

class StorePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_home_ = std::filesystem::path(::testing::TempDir()) /
                 ("store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(data_home_);
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(data_home_);
  }

  // (Re)starts the application with a fresh store plugin, as a new process would.
  void start(framework::StoreFileWriter writer = framework::write_file_atomically) {
    app_.reset();
    framework::Context context;
    context.config.identifier = "uz.tavlo.desktop";
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    builder.plugin(std::make_unique<StorePlugin>(std::move(writer)));
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app.ok());
    app_ = std::move(app.value());
  }

  StorePlugin& plugin() { return *app_->plugin<StorePlugin>(); }

  Reply call(std::string command, Json args = Json::object()) {
    std::optional<Reply> reply;
    Invocation invocation{std::move(command),
                          std::move(args),
                          "main",
                          Responder([&](Reply r) { reply = std::move(r); }),
                          {}};
    EXPECT_TRUE(plugin().handle(*app_, invocation)) << invocation.command;
    if (!reply) return fail("no answer");
    return *reply;
  }

  Json ok(std::string command, Json args = Json::object()) {
    auto reply = call(command, std::move(args));
    EXPECT_TRUE(reply.ok()) << command << ": " << (reply.ok() ? "" : reply.error());
    return reply.ok() ? reply.value() : Json();
  }

  std::uint64_t load(std::string path, Json options = Json::object()) {
    return ok("load", {{"path", std::move(path)}, {"options", std::move(options)}})
        .get<std::uint64_t>();
  }

  [[nodiscard]] std::filesystem::path dir() const { return data_home_ / "uz.tavlo.desktop"; }
  [[nodiscard]] std::filesystem::path file(std::string_view name) const {
    return dir() / std::string(name);
  }

  void write(std::string_view name, std::string_view text) const {
    std::filesystem::create_directories(file(name).parent_path());
    std::ofstream(file(name), std::ios::binary) << text;
  }

  // The file's JSON, or null when it is missing or unreadable.
  [[nodiscard]] Json on_disk(std::string_view name) const {
    auto text = framework::read_file(file(name));
    if (!text) return nullptr;
    return Json::parse(*text, nullptr, false);
  }

  // Polls the file until `predicate` holds or patience runs out.
  template <typename P>
  bool eventually_on_disk(std::string_view name, P predicate) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (predicate(on_disk(name))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::filesystem::path data_home_;
  std::unique_ptr<framework::App> app_;
};

const Json kManual = {{"autoSave", false}};

TEST_F(StorePluginTest, ValuesRoundTripThroughTheFile) {
  start();
  const auto rid = load("settings.json", kManual);
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "installationId"}}), Json::array({nullptr, false}));
  const Json value = {{"text", "Salom"}, {"seq", "12"}, {"list", {1, 2.5, nullptr, true}}};
  ok("set",
     {{"rid", rid}, {"key", "installationId"}, {"value", "8f1c0a52-3b9e-4f7a-9c61-2d4e5f6a7b8c"}});
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", value}});
  ok("save", {{"rid", rid}});

  start();
  const auto again = load("settings.json", kManual);
  EXPECT_EQ(ok("get", {{"rid", again}, {"key", "installationId"}}),
            Json::array({"8f1c0a52-3b9e-4f7a-9c61-2d4e5f6a7b8c", true}));
  EXPECT_EQ(ok("get", {{"rid", again}, {"key", "draft:c1"}}), Json::array({value, true}));
}

TEST_F(StorePluginTest, OnePathHasOneResourceIdShared) {
  start();
  const auto settings = load("settings.json");
  const auto composer = load("composer.json");
  EXPECT_NE(settings, composer);
  EXPECT_EQ(load("settings.json"), settings);
  EXPECT_EQ(load("./settings.json"), settings);
  EXPECT_EQ(ok("get_store", {{"path", "settings.json"}}), Json(settings));
  EXPECT_EQ(ok("get_store", {{"path", "other.json"}}), Json(nullptr));

  // A second window's load sees what the first one set.
  ok("set", {{"rid", settings}, {"key", "installationId"}, {"value", "x"}});
  EXPECT_EQ(ok("get", {{"rid", load("settings.json")}, {"key", "installationId"}}),
            Json::array({"x", true}));

  EXPECT_TRUE(plugin().close(settings));
  EXPECT_FALSE(plugin().close(settings));
  EXPECT_EQ(ok("get_store", {{"path", "settings.json"}}), Json(nullptr));
  EXPECT_FALSE(call("get", {{"rid", settings}, {"key", "installationId"}}).ok());
}

TEST_F(StorePluginTest, ReadingAndChangingCommands) {
  start();
  const auto rid = load("composer.json", {{"autoSave", false}, {"defaults", {{"a", 1}}}});
  const Json r = {{"rid", rid}};
  ok("set", {{"rid", rid}, {"key", "b"}, {"value", "two"}});
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "a"}}), Json(true));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "zz"}}), Json(false));
  EXPECT_EQ(ok("keys", r), Json::array({"a", "b"}));
  EXPECT_EQ(ok("values", r), Json::array({1, "two"}));
  EXPECT_EQ(ok("entries", r), Json::array({Json::array({"a", 1}), Json::array({"b", "two"})}));
  EXPECT_EQ(ok("length", r), Json(2));
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "b"}}), Json(true));
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "b"}}), Json(false));
  ok("clear", r);
  EXPECT_EQ(ok("length", r), Json(0));
  ok("reset", r);
  EXPECT_EQ(ok("entries", r), Json::array({Json::array({"a", 1})}));

  // A stored null is a value that exists.
  ok("set", {{"rid", rid}, {"key", "n"}, {"value", nullptr}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "n"}}), Json::array({nullptr, true}));

  // Reload takes the file's state back, dropping what was not saved.
  ok("save", r);
  ok("set", {{"rid", rid}, {"key", "unsaved"}, {"value", 1}});
  ok("reload", r);
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "unsaved"}}), Json(false));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "n"}}), Json(true));
}

TEST_F(StorePluginTest, FileValuesOverrideDefaults) {
  write("settings.json", R"({"installationId": "from-file"})");
  start();
  const auto rid =
      load("settings.json", {{"defaults", {{"installationId", "default"}, {"other", 1}}}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "installationId"}}), Json::array({"from-file", true}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "other"}}), Json::array({1, true}));
}

TEST_F(StorePluginTest, AutoSaveWritesSoonAfterAChange) {
  for (const Json& options : {Json::object(), Json{{"autoSave", true}}, Json{{"autoSave", 10}}}) {
    SCOPED_TRACE(options.dump());
    std::filesystem::remove_all(dir());
    start();
    const auto rid = load("settings.json", options);
    EXPECT_EQ(on_disk("settings.json"), Json(nullptr)) << "nothing is written before a change";
    ok("set", {{"rid", rid}, {"key", "installationId"}, {"value", "id-1"}});
    EXPECT_TRUE(eventually_on_disk("settings.json", [](const Json& data) {
      return data.is_object() && data.value("installationId", "") == "id-1";
    }));
  }
}

TEST_F(StorePluginTest, ManualStoreIsWrittenOnlyBySave) {
  start();
  const auto rid = load("composer.json", kManual);
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", "x"}});
  std::this_thread::sleep_for(framework::kStoreAutoSaveDebounce * 3);
  EXPECT_EQ(on_disk("composer.json"), Json(nullptr));
  ok("save", {{"rid", rid}});
  EXPECT_EQ(on_disk("composer.json"), (Json{{"draft:c1", "x"}}));
}

TEST_F(StorePluginTest, ExitWritesChangesStillWaitingForTheirDebounce) {
  start();
  const auto slow = load("composer.json", {{"autoSave", 60'000}});
  const auto manual = load("settings.json", kManual);
  ok("set", {{"rid", slow}, {"key", "outbox:c1"}, {"value", {{"clientNonce", "n1"}}}});
  ok("set", {{"rid", manual}, {"key", "installationId"}, {"value", "id"}});
  plugin().on_exit(*app_);
  EXPECT_EQ(on_disk("composer.json"), (Json{{"outbox:c1", {{"clientNonce", "n1"}}}}));
  EXPECT_EQ(on_disk("settings.json"), (Json{{"installationId", "id"}}));

  // A change after the exit flush is written at once rather than lost.
  ok("set", {{"rid", slow}, {"key", "late"}, {"value", 1}});
  EXPECT_EQ(on_disk("composer.json").value("late", 0), 1);
}

TEST_F(StorePluginTest, RapidChangesEndWithTheLastStateOnDisk) {
  start();
  const auto rid = load("composer.json", {{"autoSave", 1}});
  for (int i = 0; i < 200; ++i) ok("set", {{"rid", rid}, {"key", "n"}, {"value", i}});
  ok("delete", {{"rid", rid}, {"key", "n"}});
  ok("set", {{"rid", rid}, {"key", "last"}, {"value", true}});
  plugin().on_exit(*app_);
  EXPECT_EQ(on_disk("composer.json"), (Json{{"last", true}}));
}

// No process can have this pid: it is above the largest pid_max the kernel allows.
constexpr pid_t kNeverAPid = 4194305;

std::string temporary_of(std::string_view file, pid_t writer, std::string_view unique = "Ab12Cd") {
  return std::string(file) + ".tmp-" + std::to_string(writer) + "-" + std::string(unique);
}

TEST_F(StorePluginTest, SavesKilledMidWriteLeaveNoTemporaryAfterTheNextStart) {
  // The fault: every kill during a save left its temporary file behind, and they piled up.
  write("composer.json", R"({"draft:c1": "kept"})");
  const std::string big(1 << 20, 'x');
  bool left_behind = false;
  for (int kill = 0; kill < 50 && !left_behind; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) (void)framework::write_file_atomically(file("big.json"), big);
    }
    const auto temporary_exists = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        if (framework::temporary_writer(entry.path().filename().string()) == child) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!temporary_exists() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    left_behind = temporary_exists();
  }
  ASSERT_TRUE(left_behind) << "no kill landed during a write";

  start();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir())) {
    EXPECT_FALSE(framework::temporary_writer(entry.path().filename().string())) << entry.path();
  }
  const auto rid = load("composer.json", kManual);
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "draft:c1"}}), Json::array({"kept", true}));
}

TEST_F(StorePluginTest, StartRemovesOnlyStaleTemporariesOfItsOwnPattern) {
  namespace fs = std::filesystem;
  const pid_t self = ::getpid();
  const std::string old_live_writer = temporary_of("settings.json", self, "Zz99Yy");
  struct Case {
    std::string path;
    bool removed;
  };
  const Case cases[] = {
      {temporary_of("composer.json", kNeverAPid), true},            // writer gone
      {temporary_of(".window-state.json", kNeverAPid), true},       // any atomic write's
      {temporary_of("stores/extra.json", kNeverAPid), true},        // nested store
      {old_live_writer, true},                                      // pid since reused
      {temporary_of("composer.json", self), false},                 // write in progress
      {temporary_of("webview/localstorage/x", kNeverAPid), false},  // the engine's own
      {"composer.json.Ab12Cd", false},                              // not our pattern
      {"notes.tmp-12-Ab12C", false},
      {"notes.tmp--Ab12Cd", false},
      {".tmp-12-Ab12Cd", false},
      {"composer.json", false},
  };
  for (const auto& c : cases) write(c.path, "{}");
  fs::last_write_time(
      file(old_live_writer),
      fs::file_time_type::clock::now() - framework::kStaleTemporaryAge - std::chrono::hours(1));
  // Links and directories are never removed, whatever their name.
  const auto outside = data_home_ / "outside.json";
  std::ofstream(outside) << "{}";
  fs::create_symlink(outside, file(temporary_of("link.json", kNeverAPid)));
  fs::create_directories(file(temporary_of("dir.json", kNeverAPid)));

  start();
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(file(c.path)), !c.removed) << c.path;
  }
  EXPECT_TRUE(fs::is_symlink(file(temporary_of("link.json", kNeverAPid))));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::is_directory(file(temporary_of("dir.json", kNeverAPid))));
}

TEST(StoreTemporaryName, CarriesTheWritersPid) {
  struct Case {
    std::string_view name;
    std::optional<pid_t> writer;
  };
  const Case cases[] = {
      {"composer.json.tmp-123-aB3dE9", 123},
      {"a.tmp-1.tmp-77-zzzzzz", 77},
      {"composer.json.tmp-123-aB3dE", std::nullopt},
      {"composer.json.tmp-123-aB3dE9x", std::nullopt},
      {"composer.json.tmp-12a-aB3dE9", std::nullopt},
      {"composer.json.tmp-0-aB3dE9", std::nullopt},
      {"composer.json.tmp-99999999999-aB3dE9", std::nullopt},
      {"composer.json.tmp-123-aB3.E9", std::nullopt},
      {".tmp-123-aB3dE9", std::nullopt},
      {"composer.json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::temporary_writer(c.name), c.writer) << c.name;
}

TEST_F(StorePluginTest, WriteThatDiesBeforeTheRenameLeavesTheOldFile) {
  write("composer.json", R"({"draft:c1": "old"})");
  bool crash = true;
  start([&](const std::filesystem::path& path, std::string_view text) -> Result<void> {
    if (!crash) return framework::write_file_atomically(path, text);
    // Half of the new text reaches the temporary file; the rename never happens.
    std::ofstream(path.string() + ".tmp1", std::ios::binary) << text.substr(0, text.size() / 2);
    return fail("cannot replace " + path.string() + ": Input/output error");
  });
  const auto rid = load("composer.json", kManual);
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", "new"}});

  const auto saved = call("save", {{"rid", rid}});
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("Input/output error"), std::string::npos);
  EXPECT_EQ(on_disk("composer.json"), (Json{{"draft:c1", "old"}}));
  // Memory still holds the change, and the next successful write stores it.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "draft:c1"}}), Json::array({"new", true}));
  crash = false;
  plugin().on_exit(*app_);
  EXPECT_EQ(on_disk("composer.json"), (Json{{"draft:c1", "new"}}));
}

TEST_F(StorePluginTest, DamagedFileIsRefusedAndLeftUntouched) {
  const char* damaged[] = {R"({"draft:c1": "cut o)", "[1, 2]", R"("text")", "\x01\x02 garbage"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    write("composer.json", text);
    start();
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto reply = call("load", {{"path", "composer.json"}});
      ASSERT_FALSE(reply.ok());
      EXPECT_NE(reply.error().find("composer.json"), std::string::npos) << reply.error();
      EXPECT_NE(reply.error().find("damaged"), std::string::npos) << reply.error();
    }
    EXPECT_EQ(ok("get_store", {{"path", "composer.json"}}), Json(nullptr));
    plugin().on_exit(*app_);
    EXPECT_EQ(framework::read_file(file("composer.json")).value(), text);
  }
}

TEST_F(StorePluginTest, ReloadOfADamagedFileKeepsWhatIsInMemory) {
  start();
  const auto rid = load("composer.json", kManual);
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", "x"}});
  write("composer.json", "{broken");
  EXPECT_FALSE(call("reload", {{"rid", rid}}).ok());
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "draft:c1"}}), Json::array({"x", true}));
}

TEST_F(StorePluginTest, EmptyFileIsAnEmptyStore) {
  write("settings.json", "");
  start();
  const auto rid = load("settings.json");
  EXPECT_EQ(ok("length", {{"rid", rid}}), Json(0));
}

TEST_F(StorePluginTest, PathsOutsideTheStoresPlaceAreRefused) {
  start();
  constexpr std::string_view outside =
      "a store path must name a file inside the application data directory";
  constexpr std::string_view engine = "a store path may not point into the web engine's directory";
  constexpr std::string_view control = "a store path may not contain control characters";
  constexpr std::string_view temporary = "a store path may not take the name of a temporary file";
  struct Case {
    std::string path;
    std::string_view reason;
  };
  const Case cases[] = {
      {"/tmp/settings.json", outside},
      {"../settings.json", outside},
      {"a/../../x.json", outside},
      {"", outside},
      {".", outside},
      {"dir/", outside},
      {"webview/localstorage/tavlo_localhost_0.localstorage", engine},
      {"./webview/x.json", engine},
      {"a/../webview/x.json", engine},
      {"WebView/x.json", engine},
      {"webview", engine},
      {std::string("a\0b.json", 8), control},
      {"a\nb.json", control},
      {"https://x\nfile:///x.json", control},
      {"a\x1b[2Jb.json", control},
      {"a\x7f.json", control},
      {"composer.json.tmp-12-Ab12Cd", temporary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto reply = call("load", {{"path", c.path}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), framework::invalid_args_text("path", "load", c.reason));
  }
  EXPECT_FALSE(call("get_store", {{"path", "../x"}}).ok());
  EXPECT_FALSE(call("get_store", {{"path", "webview/x"}}).ok());
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "settings.json"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "webview"));

  // Nested paths inside the directory are fine, even one whose deeper part is named "webview".
  for (const std::string path : {"stores/extra.json", "webviews.json", "stores/webview/x.json"}) {
    SCOPED_TRACE(path);
    const auto rid = load(path, kManual);
    ok("set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
    ok("save", {{"rid", rid}});
    EXPECT_EQ(on_disk(path), (Json{{"k", 1}}));
  }
}

TEST_F(StorePluginTest, ValueOverTheSizeLimitIsRefusedAndTheStoredOneKept) {
  using framework::kStoreValueLimit;
  start();
  const auto rid = load("composer.json", kManual);
  // A string's JSON text is its characters and two quotes.
  const std::string at_limit(kStoreValueLimit - 2, 'a');
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", at_limit}});

  const auto refused = call("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", at_limit + "b"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            framework::invalid_args_text("value", "set",
                                         "the value of `draft:c1` takes 1048577 bytes as JSON, "
                                         "more than the store's limit of 1048576"));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "draft:c1"}}), Json::array({at_limit, true}));

  // The limit is on the whole value, however it is nested.
  const Json nested = {
      {"media", Json::array({{{"waveform", std::string(kStoreValueLimit, '1')}}})}};
  EXPECT_FALSE(call("set", {{"rid", rid}, {"key", "outbox:c1"}, {"value", nested}}).ok());
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "outbox:c1"}}), Json(false));

  const auto defaults =
      call("load", {{"path", "other.json"},
                    {"options", {{"defaults", {{"big", std::string(kStoreValueLimit, 'a')}}}}}});
  ASSERT_FALSE(defaults.ok());
  EXPECT_EQ(
      defaults.error().rfind("invalid args `options` for command `load`: the value of `big`", 0),
      0u)
      << defaults.error();
}

TEST_F(StorePluginTest, MalformedCallsAreRefusedWithClearTexts) {
  start();
  const auto rid = load("settings.json");
  struct Case {
    const char* command;
    Json args;
    std::string expected;
  };
  const Case cases[] = {
      {"get", {{"rid", 999}, {"key", "k"}}, "resource id 999 is invalid"},
      {"get",
       {{"rid", rid}},
       framework::invalid_args_text("key", "get", framework::missing_key_reason("key", "get"))},
      {"set",
       {{"rid", rid}, {"key", "k"}},
       framework::invalid_args_text("value", "set", framework::missing_key_reason("value", "set"))},
      {"get",
       {{"rid", "1"}, {"key", "k"}},
       framework::invalid_args_text("rid", "get",
                                    "invalid type: string \"1\", expected an unsigned integer")},
      {"load",
       {{"path", "x.json"}, {"options", {{"autoSave", "yes"}}}},
       framework::invalid_args_text(
           "options", "load",
           "invalid type: string \"yes\", expected a boolean or a number of milliseconds")},
  };
  for (const auto& c : cases) {
    const auto reply = call(c.command, c.args);
    ASSERT_FALSE(reply.ok()) << c.args.dump();
    EXPECT_EQ(reply.error(), c.expected);
  }

  Invocation unknown{"compact", Json::object(), "main", Responder([](Reply) {}), {}};
  EXPECT_FALSE(plugin().handle(*app_, unknown));
}

}  // namespace
}  // namespace tavlo
