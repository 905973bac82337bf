/*
 * Builds a scratch installation of 0.3.1, starts an application over it with the resources and
 * updater plugins, and lets a test publish a release through a fake HTTP client. A test normally
 * calls publish() and then sends commands through call() or its wrappers, which block until the
 * plugin answers. The outcome is read from the reply, from the scripts the fake main window
 * recorded, and from the files on disk. The application and publish() share one HTTP client and
 * one key pair, so a release signed by default matches the configured public key.
 */
#pragma once

// The updater's tests over fake HTTP: an installation of version 0.3.1 in a scratch directory,
// the application that runs the updater over it, and the release a test publishes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/resources.hpp"
#include "framework/updater.hpp"
#include "support/fake_http_client.hpp"
#include "support/fake_platform.hpp"
#include "support/minisign_key_pair.hpp"
#include "support/tar_builder.hpp"
#include "support/test_identifier.hpp"

namespace tavlo::testing {

namespace fs = std::filesystem;
using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;

// An upper bound on waiting, not a delay: call() returns as soon as the answer arrives.
inline constexpr auto kPatience = std::chrono::seconds(10);
inline constexpr std::string_view kEndpoint =
    "https://releases.tavlo.test/desktop-releases/stable/latest.json";
inline constexpr std::string_view kArtifactUrl = "https://releases.tavlo.test/tavlo-0.4.0.tar";
inline constexpr std::string_view kChannel = "7";

// Used both for the installed release.json and for the one inside an archive, so the two have the
// same form.
inline std::string release_record(std::string_view version,
                                  std::string_view identifier = testing::kTestIdentifier) {
  return Json{{"identifier", identifier}, {"version", version}}.dump();
}

// A program archive as the release pipeline makes it.
inline std::string program_archive(std::string_view version = "0.4.0",
                                   std::string_view identifier = testing::kTestIdentifier) {
  // The 200,000-byte ringtone gives the download some size while staying well below the fixture's
  // default limit of 4 MiB.
  return TarBuilder()
      .directory("./")
      .file("./release.json", release_record(version, identifier))
      .file("./tavlo", "new program", 0755)
      .directory("./resources/")
      .file("./resources/ringtone.wav", std::string(200'000, 'r'))
      .finish();
}

inline Json manifest(std::string_view version, std::string_view signature,
                     std::string_view url = kArtifactUrl) {
  // The second platform entry has its own URL and a dummy signature, so a test also covers picking
  // the entry by platform key.
  return {
      {"version", version},
      {"notes", "Tezroq va barqarorroq."},
      {"pub_date", "2024-05-01T10:00:00Z"},
      {"platforms",
       {{std::string(framework::kUpdaterPlatformKey), {{"url", url}, {"signature", signature}}},
        {"windows-x86_64", {{"url", "https://releases.tavlo.test/x.msi"}, {"signature", "s"}}}}}};
}

// Every file and directory under `root`, with the files' contents.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Directories get a trailing slash and an empty value, so an empty file "a" and a directory "a/"
  // stay distinct. The map is sorted, so snapshots taken before and after an update compare with
  // ==; permissions are not recorded.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto name = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running side by side apart; the removal
    // below clears what an earlier run with the same id may have left.
    root_ = fs::path(::testing::TempDir()) /
            ("updater-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(install_dir());
    write(install_dir() / "release.json", release_record("0.3.1"));
    write(install_dir() / "tavlo", "old program");
    // A file made by ofstream is not executable, so the old program is given mode 0700 here.
    fs::permissions(install_dir() / "tavlo", fs::perms::owner_all);
    start();
  }
  void TearDown() override {
    // The application goes first, because its updater is set up to work in the directory removed
    // next.
    app_.reset();
    fs::remove_all(root_);
  }

  // SetUp() runs this before the test body. A test that changes download_limit_ must call it
  // again, since the limit is copied into the configuration here; the earlier application lives
  // until app_ is assigned. A failed ASSERT only leaves this function, not its caller.
  void start() {
    framework::Context context;
    context.config.identifier = std::string(testing::kTestIdentifier);
    context.config.version_text = "0.3.1";
    context.config.version = {0, 3, 1, {}};
    context.config.updater.endpoints = {std::string(kEndpoint)};
    context.config.updater.pubkey = keys_.public_key_config();
    context.config.updater.max_download_bytes = download_limit_;
    framework::Builder builder([this] {
      auto platform = std::make_unique<testing::FakePlatform>();
      // Keeps a plain pointer for inspection before ownership passes to the builder, so platform_
      // must not be used once the application is gone.
      platform_ = platform.get();
      return platform;
    });
    builder.plugin(std::make_unique<framework::ResourcesPlugin>());
    builder.plugin(std::make_unique<framework::UpdaterPlugin>(
        http_, framework::InstallTarget{install_dir(), "tavlo"}));
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
    // call() speaks as "main" and channel_events() reads the scripts of "main", so this window
    // must exist under that label.
    framework::WindowConfig main;
    main.label = "main";
    main.page = "index.html";
    ASSERT_TRUE(app_->create_window(main).ok());
  }

  static void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  [[nodiscard]] fs::path install_dir() const { return root_ / "tavlo"; }

  // Sends a command to the plugin that owns it, as the main window, and waits for the answer.
  Reply call(std::string plugin, std::string command, Json args = Json::object()) {
    // The responder shares ownership of the promise, so an answer that comes after the wait below
    // has timed out still has somewhere to go.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    Invocation invocation{
        command,
        std::move(args),
        "main",
        Responder([promise](Reply reply) { promise->set_value(std::move(reply)); }),
        {}};
    // Any name other than "updater" selects the resources plugin. The cast gives both branches of
    // the conditional a common type.
    framework::Plugin* target =
        plugin == "updater"
            ? static_cast<framework::Plugin*>(app_->plugin<framework::UpdaterPlugin>())
            : app_->plugin<framework::ResourcesPlugin>();
    // The command was copied into the invocation rather than moved, so it can still be printed
    // here. An unrecognised command records a failure and then usually waits out kPatience before
    // "no answer" is returned.
    EXPECT_TRUE(target->handle(*app_, invocation)) << command;
    if (answer.wait_for(kPatience) != std::future_status::ready) return fail("no answer");
    return answer.get();
  }

  void publish(std::string_view version, std::string_view archive,
               std::optional<std::string> signature = std::nullopt) {
    // Without an explicit signature the archive's own is made; passing one lets a test publish a
    // release whose signature does not fit its archive.
    http_->respond(
        std::string(kEndpoint),
        {200, manifest(version, signature.value_or(keys_.signature_config(archive))).dump()});
    http_->respond(std::string(kArtifactUrl), {200, std::string(archive)});
  }

  // The update a check finds; fails the test when there is none.
  std::uint64_t check_rid() {
    const auto found = call("updater", "check", {{"timeout", 30000}});
    EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error());
    if (!found.ok() || !found->is_object()) return 0;
    return (*found)["rid"].get<std::uint64_t>();
  }

  Reply download_and_install() {
    // The arguments are built first, so each call runs a fresh check and installs the update that
    // check returned.
    return call("updater", "download_and_install", {{"rid", check_rid()}, {"onEvent", kChannel}});
  }

  // The payloads the page received on the download channel, in order.
  std::vector<Json> channel_events() {
    // The event name is dumped as JSON so that its quoting matches the emitted script exactly.
    // Scripts that do not begin with this prefix are skipped.
    const std::string prefix = "window.__TAVLO_SHELL_EMIT__ && window.__TAVLO_SHELL_EMIT__(" +
                               Json(framework::channel_event_name(kChannel)).dump() + ", ";
    std::vector<Json> events;
    for (const auto& script : platform_->fake("main")->scripts) {
      if (!script.starts_with(prefix)) continue;
      // What follows the prefix is the payload and two closing characters. With a prefix of 80
      // characters and a script of 100, the payload is the 18 characters from position 80.
      events.push_back(
          Json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2)));
    }
    return events;
  }

  // Nothing but the installation is left beside it.
  [[nodiscard]] std::vector<std::string> siblings() const {
    // Looks one level deep only, and directory order is unspecified. With nothing left over the
    // result is exactly "tavlo".
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path root_;
  std::uint64_t download_limit_ = 4 * 1024 * 1024;
  MinisignKeyPair keys_;
  // Shared with the updater plugin, so responses published after start() are still seen by it.
  std::shared_ptr<testing::FakeHttpClient> http_ = std::make_shared<testing::FakeHttpClient>();
  testing::FakePlatform* platform_ = nullptr;
  std::unique_ptr<framework::App> app_;
};

}  // namespace tavlo::testing
