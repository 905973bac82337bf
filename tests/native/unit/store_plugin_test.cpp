// The key/value store plugin: resource ids, the file round trip, autosave, and the paths, sizes
// and calls it refuses. What a crash or a damaged file leaves behind is in
// store_plugin_crash_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "framework/command_args.hpp"
#include "framework/store.hpp"
#include "support/store_plugin_fixture.hpp"

namespace tavlo {
namespace {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using testing::kManual;
using testing::StorePluginTest;

// The first get finds no installationId, so the one found at the end can only stem from the set
// and save in between.
TEST_F(StorePluginTest, ValuesRoundTripThroughTheFile) {
  start();
  const auto rid = load("settings.json", kManual);
  // get answers a pair: the value and whether the key exists. The flag is what tells a missing
  // key, [null, false], from a stored null, [null, true].
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "installationId"}}), Json::array({nullptr, false}));
  // The value mixes nesting, a string that looks like a number, a fraction, a null and a boolean,
  // so a store that turned "12" into 12 or dropped the null would fail the comparison at the end.
  // The inner braces of "list" make an array, since its elements are not pairs that begin with a
  // string.
  const Json value = {{"text", "Salom"}, {"seq", "12"}, {"list", {1, 2.5, nullptr, true}}};
  ok("set",
     {{"rid", rid}, {"key", "installationId"}, {"value", "8f1c0a52-3b9e-4f7a-9c61-2d4e5f6a7b8c"}});
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", value}});
  // The store was loaded for manual saving, so without this call the second load would have
  // nothing to read.
  ok("save", {{"rid", rid}});

  start();
  // The id is asked for again rather than reused, because ids belong to the loaded store and not
  // to the file.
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
  // Both spellings must lead to one store. Two stores over one file would each write their own
  // state and overwrite the other's.
  EXPECT_EQ(load("./settings.json"), settings);
  EXPECT_EQ(ok("get_store", {{"path", "settings.json"}}), Json(settings));
  // get_store only looks a path up: one that was not loaded gives null, where load would have made
  // a store.
  EXPECT_EQ(ok("get_store", {{"path", "other.json"}}), Json(nullptr));

  // A second window's load sees what the first one set.
  ok("set", {{"rid", settings}, {"key", "installationId"}, {"value", "x"}});
  // This load meets a store that is already open, so it must answer with the state in memory and
  // not start again from the file.
  EXPECT_EQ(ok("get", {{"rid", load("settings.json")}, {"key", "installationId"}}),
            Json::array({"x", true}));

  // Closing removes the store, which the second close reports with false. From then on the path
  // has no id and the old id is refused.
  EXPECT_TRUE(plugin().close(settings));
  EXPECT_FALSE(plugin().close(settings));
  EXPECT_EQ(ok("get_store", {{"path", "settings.json"}}), Json(nullptr));
  EXPECT_FALSE(call("get", {{"rid", settings}, {"key", "installationId"}}).ok());
}

TEST_F(StorePluginTest, ReadingAndChangingCommands) {
  start();
  // The default a: 1 counts as a normal entry in all that follows: with b set the length is 2.
  const auto rid = load("composer.json", {{"autoSave", false}, {"defaults", {{"a", 1}}}});
  const Json r = {{"rid", rid}};
  ok("set", {{"rid", rid}, {"key", "b"}, {"value", "two"}});
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "a"}}), Json(true));
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "zz"}}), Json(false));
  // keys, values and entries have to agree on their order, here a before b, so that a page can
  // match one list with another by position.
  EXPECT_EQ(ok("keys", r), Json::array({"a", "b"}));
  EXPECT_EQ(ok("values", r), Json::array({1, "two"}));
  EXPECT_EQ(ok("entries", r), Json::array({Json::array({"a", 1}), Json::array({"b", "two"})}));
  EXPECT_EQ(ok("length", r), Json(2));
  // delete answers whether the key was there, so the same call gives true and then false.
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "b"}}), Json(true));
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "b"}}), Json(false));
  // clear removes the defaults too, which is why the length falls to 0 and not to 1; reset is the
  // one that brings a: 1 back.
  ok("clear", r);
  EXPECT_EQ(ok("length", r), Json(0));
  ok("reset", r);
  EXPECT_EQ(ok("entries", r), Json::array({Json::array({"a", 1})}));

  // A stored null is a value that exists.
  ok("set", {{"rid", rid}, {"key", "n"}, {"value", nullptr}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "n"}}), Json::array({nullptr, true}));

  // Reload takes the file's state back, dropping what was not saved.
  ok("save", r);
  // The file now holds a and n. This key is only in memory, so it shows whether reload really
  // discards changes.
  ok("set", {{"rid", rid}, {"key", "unsaved"}, {"value", 1}});
  ok("reload", r);
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "unsaved"}}), Json(false));
  // n was never a default, so finding it shows that reload read the file instead of falling back
  // to the defaults.
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "n"}}), Json(true));
}

TEST_F(StorePluginTest, FileValuesOverrideDefaults) {
  // The file has to exist before the load, which is when it is merged with the defaults.
  write("settings.json", R"({"installationId": "from-file"})");
  start();
  const auto rid =
      load("settings.json", {{"defaults", {{"installationId", "default"}, {"other", 1}}}});
  // installationId is in both places and the file wins; other is only in the defaults and is
  // filled in from there.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "installationId"}}), Json::array({"from-file", true}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "other"}}), Json::array({1, true}));
}

TEST_F(StorePluginTest, AutoSaveWritesSoonAfterAChange) {
  // No option at all, true and a number of milliseconds must each turn saving on, so all three run
  // through the same steps.
  for (const Json& options : {Json::object(), Json{{"autoSave", true}}, Json{{"autoSave", 10}}}) {
    SCOPED_TRACE(options.dump());
    // The file of the round before has to go: it would fail the check that nothing is written yet,
    // and its id-1 would satisfy the final check without any save.
    std::filesystem::remove_all(dir());
    start();
    const auto rid = load("settings.json", options);
    EXPECT_EQ(on_disk("settings.json"), Json(nullptr)) << "nothing is written before a change";
    ok("set", {{"rid", rid}, {"key", "installationId"}, {"value", "id-1"}});
    // The write comes after the debounce, so the file is polled instead of read once. The
    // is_object test must come first, because on_disk data is null until the file exists and
    // value() throws on anything but an object.
    EXPECT_TRUE(eventually_on_disk("settings.json", [](const Json& data) {
      return data.is_object() && data.value("installationId", "") == "id-1";
    }));
  }
}

TEST_F(StorePluginTest, ManualStoreIsWrittenOnlyBySave) {
  start();
  const auto rid = load("composer.json", kManual);
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", "x"}});
  // The test expects that nothing happens, so there is no event to wait for. Three debounce times
  // are enough for an autosave, had there been one, to show up.
  std::this_thread::sleep_for(framework::kStoreAutoSaveDebounce * 3);
  EXPECT_EQ(on_disk("composer.json"), Json(nullptr));
  ok("save", {{"rid", rid}});
  // The extra parentheses are needed because the preprocessor would split the macro's arguments at
  // the comma inside the braces.
  EXPECT_EQ(on_disk("composer.json"), (Json{{"draft:c1", "x"}}));
}

TEST_F(StorePluginTest, ExitWritesChangesStillWaitingForTheirDebounce) {
  start();
  // The debounce is a full minute, so within the test only the exit can have written this file.
  const auto slow = load("composer.json", {{"autoSave", 60'000}});
  // A store without autosave is flushed at exit as well, although no timer would ever have written
  // it.
  const auto manual = load("settings.json", kManual);
  ok("set", {{"rid", slow}, {"key", "outbox:c1"}, {"value", {{"clientNonce", "n1"}}}});
  ok("set", {{"rid", manual}, {"key", "installationId"}, {"value", "id"}});
  plugin().on_exit(*app_);
  EXPECT_EQ(on_disk("composer.json"), (Json{{"outbox:c1", {{"clientNonce", "n1"}}}}));
  EXPECT_EQ(on_disk("settings.json"), (Json{{"installationId", "id"}}));

  // A change after the exit flush is written at once rather than lost.
  ok("set", {{"rid", slow}, {"key", "late"}, {"value", 1}});
  // The file is read at once, without polling, so the write must be finished before set has
  // answered, in spite of the one minute debounce.
  EXPECT_EQ(on_disk("composer.json").value("late", 0), 1);
}

TEST_F(StorePluginTest, RapidChangesEndWithTheLastStateOnDisk) {
  start();
  const auto rid = load("composer.json", {{"autoSave", 1}});
  // With a debounce of 1 ms, saves can fall due while the changes still go on, so several states
  // may be on their way to the file.
  for (int i = 0; i < 200; ++i) ok("set", {{"rid", rid}, {"key", "n"}, {"value", i}});
  // Removing n makes a late write easy to see: if an older state reached the file last, n would be
  // back in it.
  ok("delete", {{"rid", rid}, {"key", "n"}});
  ok("set", {{"rid", rid}, {"key", "last"}, {"value", true}});
  plugin().on_exit(*app_);
  EXPECT_EQ(on_disk("composer.json"), (Json{{"last", true}}));
}
TEST_F(StorePluginTest, PathsOutsideTheStoresPlaceAreRefused) {
  start();
  // The texts are spelled out here so that each path is refused for its own reason, not just
  // refused.
  constexpr std::string_view outside =
      "a store path must name a file inside the application data directory";
  constexpr std::string_view engine = "a store path may not point into the web engine's directory";
  constexpr std::string_view control = "a store path may not contain control characters";
  constexpr std::string_view temporary = "a store path may not take the name of a temporary file";
  struct Case {
    std::string path;
    std::string_view reason;
  };
  // Paths are judged after their dots are resolved: a/../../x.json becomes ../x.json and leaves
  // the directory, while a/../webview/x.json becomes webview/x.json. The engine's directory is
  // matched whatever its case. The name with a NUL passes its length of 8, as the constructor
  // would otherwise stop at the NUL and yield just "a".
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
  // A bad path is an error here too, not the null that get_store gives for a path that is merely
  // not loaded.
  EXPECT_FALSE(call("get_store", {{"path", "../x"}}).ok());
  EXPECT_FALSE(call("get_store", {{"path", "webview/x"}}).ok());
  // A refused load must leave nothing behind, neither a file nor a directory.
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "settings.json"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "webview"));

  // Nested paths inside the directory are fine, even one whose deeper part is named "webview".
  for (const std::string path : {"stores/extra.json", "webviews.json", "stores/webview/x.json"}) {
    // webviews.json only begins with the forbidden name, so the check has to compare the whole
    // first component and not a prefix.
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
  // 1048574 characters and two quotes make exactly 1048576 bytes, the largest value still
  // accepted.
  ok("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", at_limit}});

  // One character more gives the 1048577 bytes named in the error.
  const auto refused = call("set", {{"rid", rid}, {"key", "draft:c1"}, {"value", at_limit + "b"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            framework::invalid_args_text("value", "set",
                                         "the value of `draft:c1` takes 1048577 bytes as JSON, "
                                         "more than the store's limit of 1048576"));
  // The refusal comes before the change, so the earlier value under the same key is still whole.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "draft:c1"}}), Json::array({at_limit, true}));

  // The limit is on the whole value, however it is nested.
  const Json nested = {
      {"media", Json::array({{{"waveform", std::string(kStoreValueLimit, '1')}}})}};
  // The waveform alone has as many characters as the limit, so its quotes and the surrounding keys
  // and brackets push the total over.
  EXPECT_FALSE(call("set", {{"rid", rid}, {"key", "outbox:c1"}, {"value", nested}}).ok());
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "outbox:c1"}}), Json(false));

  // Defaults become stored values, so load holds them to the same limit and names the key that
  // breaks it.
  const auto defaults =
      call("load", {{"path", "other.json"},
                    {"options", {{"defaults", {{"big", std::string(kStoreValueLimit, 'a')}}}}}});
  ASSERT_FALSE(defaults.ok());
  // rfind with position 0 can match only at the start, so the result is 0 exactly when the error
  // begins with this text; the sizes after it are left open.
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
  // Id 999 has the right type but no store behind it, while "1" is refused for its type: a string
  // is not converted, even one that reads as a number.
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

  // For a command it does not know the plugin returns false from handle. The responder ignores its
  // reply, since the return value is all that is checked.
  Invocation unknown{"compact", Json::object(), "main", Responder([](Reply) {}), {}};
  EXPECT_FALSE(plugin().handle(*app_, unknown));
}

}  // namespace
}  // namespace tavlo
