// The updater end to end over fake HTTP: what a check answers, the progress events a download
// sends to the page, and that only a correctly signed, newer archive of this application ever
// replaces the installation.

#include "framework/updater.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/resources.hpp"
#include "framework/semantic_version.hpp"
#include "support/fake_http_client.hpp"
#include "support/fake_platform.hpp"
#include "support/minisign_key_pair.hpp"
#include "support/tar_builder.hpp"
#include "support/test_identifier.hpp"

namespace tavlo {
namespace {

namespace fs = std::filesystem;
using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using testing::FakeHttpResponse;
using testing::MinisignKeyPair;
using testing::TarBuilder;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr std::string_view kEndpoint =
    "https://releases.tavlo.test/desktop-releases/stable/latest.json";
constexpr std::string_view kArtifactUrl = "https://releases.tavlo.test/tavlo-0.4.0.tar";
constexpr std::string_view kChannel = "7";

std::string release_record(std::string_view version,
                           std::string_view identifier = testing::kTestIdentifier) {
  return Json{{"identifier", identifier}, {"version", version}}.dump();
}

// A program archive as the release pipeline makes it.
std::string program_archive(std::string_view version = "0.4.0",
                            std::string_view identifier = testing::kTestIdentifier) {
  return TarBuilder()
      .directory("./")
      .file("./release.json", release_record(version, identifier))
      .file("./tavlo", "new program", 0755)
      .directory("./resources/")
      .file("./resources/ringtone.wav", std::string(200'000, 'r'))
      .finish();
}

Json manifest(std::string_view version, std::string_view signature,
              std::string_view url = kArtifactUrl) {
  return {
      {"version", version},
      {"notes", "Tezroq va barqarorroq."},
      {"pub_date", "2024-05-01T10:00:00Z"},
      {"platforms",
       {{std::string(framework::kUpdaterPlatformKey), {{"url", url}, {"signature", signature}}},
        {"windows-x86_64", {{"url", "https://releases.tavlo.test/x.msi"}, {"signature", "s"}}}}}};
}

// Every file and directory under `root`, with the files' contents.
std::map<std::string, std::string> snapshot(const fs::path& root) {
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
    root_ = fs::path(::testing::TempDir()) /
            ("updater-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(install_dir());
    write(install_dir() / "release.json", release_record("0.3.1"));
    write(install_dir() / "tavlo", "old program");
    fs::permissions(install_dir() / "tavlo", fs::perms::owner_all);
    start();
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(root_);
  }

  void start() {
    framework::Context context;
    context.config.identifier = std::string(testing::kTestIdentifier);
    context.config.version_text = "0.3.1";
    context.config.version = {0, 3, 1, {}};
    context.config.updater.endpoints = {std::string(kEndpoint)};
    context.config.updater.pubkey = keys_.public_key_config();
    framework::Builder builder([this] {
      auto platform = std::make_unique<testing::FakePlatform>();
      platform_ = platform.get();
      return platform;
    });
    builder.plugin(std::make_unique<framework::ResourcesPlugin>());
    builder.plugin(std::make_unique<framework::UpdaterPlugin>(
        http_, framework::InstallTarget{install_dir(), "tavlo"}));
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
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
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    Invocation invocation{
        command,
        std::move(args),
        "main",
        Responder([promise](Reply reply) { promise->set_value(std::move(reply)); }),
        {}};
    framework::Plugin* target =
        plugin == "updater"
            ? static_cast<framework::Plugin*>(app_->plugin<framework::UpdaterPlugin>())
            : app_->plugin<framework::ResourcesPlugin>();
    EXPECT_TRUE(target->handle(*app_, invocation)) << command;
    if (answer.wait_for(kPatience) != std::future_status::ready) return fail("no answer");
    return answer.get();
  }

  void publish(std::string_view version, std::string_view archive,
               std::optional<std::string> signature = std::nullopt) {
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
    return call("updater", "download_and_install", {{"rid", check_rid()}, {"onEvent", kChannel}});
  }

  // The payloads the page received on the download channel, in order.
  std::vector<Json> channel_events() {
    const std::string prefix = "window.__TAVLO_SHELL_EMIT__ && window.__TAVLO_SHELL_EMIT__(" +
                               Json(framework::channel_event_name(kChannel)).dump() + ", ";
    std::vector<Json> events;
    for (const auto& script : platform_->fake("main")->scripts) {
      if (!script.starts_with(prefix)) continue;
      events.push_back(
          Json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2)));
    }
    return events;
  }

  // Nothing but the installation is left beside it.
  [[nodiscard]] std::vector<std::string> siblings() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path root_;
  MinisignKeyPair keys_;
  std::shared_ptr<testing::FakeHttpClient> http_ = std::make_shared<testing::FakeHttpClient>();
  testing::FakePlatform* platform_ = nullptr;
  std::unique_ptr<framework::App> app_;
};

TEST_F(UpdaterTest, CheckDescribesANewerReleaseAndHoldsIt) {
  publish("0.4.0", program_archive());
  const auto found = call("updater", "check", {{"timeout", 30000}});
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ((*found)["currentVersion"], "0.3.1");
  EXPECT_EQ((*found)["version"], "0.4.0");
  EXPECT_EQ((*found)["date"], "2024-05-01T10:00:00Z");
  EXPECT_EQ((*found)["body"], "Tezroq va barqarorroq.");
  EXPECT_EQ((*found)["rawJson"]["version"], "0.4.0");
  EXPECT_TRUE((*found)["rid"].is_number_unsigned());

  const auto requests = http_->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].url, kEndpoint);
  EXPECT_EQ(requests[0].timeout, std::chrono::milliseconds(30000));
  EXPECT_EQ(requests[0].schemes, framework::HttpSchemes::HttpsOnly);
}

TEST_F(UpdaterTest, CheckAnswersNullUnlessTheReleaseIsNewer) {
  for (const auto* version : {"0.3.1", "0.3.0", "0.2.9", "0.3.1-rc.1"}) {
    publish(version, program_archive(version));
    const auto found = call("updater", "check");
    ASSERT_TRUE(found.ok()) << version << ": " << found.error();
    EXPECT_TRUE(found->is_null()) << version;
  }
  http_->respond(std::string(kEndpoint), {204, ""});
  EXPECT_EQ(call("updater", "check").value(), nullptr);
}

TEST_F(UpdaterTest, CheckWithoutATimeOutUsesTheDefault) {
  publish("0.3.1", program_archive("0.3.1"));
  ASSERT_TRUE(call("updater", "check").ok());
  EXPECT_EQ(http_->requests().back().timeout, framework::kDefaultCheckTimeout);
}

TEST_F(UpdaterTest, CheckFailsOnAnUnusableAnswer) {
  struct Case {
    const char* what;
    FakeHttpResponse response;
    const char* error;
  };
  const Case cases[] = {
      {"server error", {500, "oops"}, "the update endpoint answered with HTTP status 500"},
      {"not JSON", {200, "<html>"}, "the release record is not valid JSON"},
      {"no version", {200, R"({"platforms":{}})"}, "the release record has no version"},
      {"bad version",
       {200, R"({"version":"four"})"},
       "the release record's version is not a semantic version: four"},
      {"no build for this platform",
       {200, R"({"version":"0.4.0","platforms":{}})"},
       "the release 0.4.0 has no build for linux-x86_64"},
      {"build without signature",
       {200, R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"https://x"}}})"},
       "the release record's build for linux-x86_64 needs a url and a signature"},
      {"huge answer",
       {200, std::string(framework::kMaxReleaseRecordBytes + 1, ' ')},
       "the release record is too large"},
  };
  for (const auto& c : cases) {
    http_->respond(std::string(kEndpoint), c.response);
    const auto found = call("updater", "check");
    ASSERT_FALSE(found.ok()) << c.what;
    EXPECT_THAT(found.error(), ::testing::HasSubstr(c.error)) << c.what;
  }
}

TEST_F(UpdaterTest, CorrectlySignedUpdateIsSwappedIn) {
  const auto archive = program_archive();
  publish("0.4.0", archive);
  const auto installed = download_and_install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed.value(), nullptr);

  const auto tree = snapshot(install_dir());
  EXPECT_EQ(tree.at("tavlo"), "new program");
  EXPECT_EQ(tree.at("release.json"), release_record("0.4.0"));
  EXPECT_EQ(tree.at("resources/ringtone.wav").size(), 200'000U);
  EXPECT_TRUE((fs::status(install_dir() / "tavlo").permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  EXPECT_EQ(siblings(), std::vector<std::string>{"tavlo"});
  EXPECT_EQ(http_->requests().back().stall_timeout, framework::kDownloadStallTimeout);

  // Started with the length, pieces that add up to it, then Finished.
  const auto events = channel_events();
  ASSERT_GE(events.size(), 3U);
  EXPECT_EQ(events.front(),
            (Json{{"event", "Started"}, {"data", {{"contentLength", archive.size()}}}}));
  EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
  std::uint64_t total = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    total += events[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(total, archive.size());
}

TEST_F(UpdaterTest, UnknownLengthStartsWithoutOne) {
  const auto archive = program_archive();
  publish("0.4.0", archive);
  FakeHttpResponse response{200, archive};
  response.declare_length = false;
  http_->respond(std::string(kArtifactUrl), response);
  ASSERT_TRUE(download_and_install().ok());
  EXPECT_EQ(channel_events().front(), (Json{{"event", "Started"}, {"data", Json::object()}}));
}

TEST_F(UpdaterTest, RefusedUpdatesChangeNothing) {
  const auto archive = program_archive();
  const MinisignKeyPair stranger;
  auto tampered = archive;
  tampered[tampered.find("new program")] = 'N';
  const auto truncated = archive.substr(0, archive.size() / 2);

  struct Case {
    const char* what;
    std::string manifest_version;
    std::optional<std::string> signature;  // the good archive's when unset
    FakeHttpResponse artifact;
    const char* error;
  };
  FakeHttpResponse truncated_declared{200, truncated};
  truncated_declared.declared_length = archive.size();
  FakeHttpResponse truncated_unnoticed = truncated_declared;
  truncated_unnoticed.notice_short_body = false;
  FakeHttpResponse truncated_undeclared{200, truncated};
  truncated_undeclared.declare_length = false;
  const auto older = program_archive("0.2.0");
  const auto foreign = program_archive("0.4.0", "uz.other.app");
  const auto traversal = TarBuilder()
                             .file("release.json", release_record("0.4.0"))
                             .file("tavlo", "new program", 0755)
                             .file("../escaped", "x")
                             .finish();
  const auto linked = TarBuilder()
                          .file("release.json", release_record("0.4.0"))
                          .symlink("tavlo", "/bin/sh")
                          .finish();
  const auto no_program =
      TarBuilder().file("release.json", release_record("0.4.0")).file("other", "x").finish();

  const Case cases[] = {
      {"signed with another key",
       "0.4.0",
       stranger.signature_config(archive),
       {200, archive},
       "the signature was made with another key than the trusted one"},
      {"unsigned", "0.4.0", std::string(), {200, archive}, "the update's signature is invalid"},
      {"signature of garbage",
       "0.4.0",
       std::string("c2lnbmF0dXJl"),
       {200, archive},
       "the update's signature is invalid"},
      {"tampered artifact",
       "0.4.0",
       std::nullopt,
       {200, tampered},
       "the signature does not match the signed data"},
      {"truncated download", "0.4.0", std::nullopt, truncated_declared,
       "transfer closed with outstanding read data remaining"},
      {"truncated download the client missed", "0.4.0", std::nullopt, truncated_unnoticed,
       "the update download is incomplete"},
      {"truncated download of unknown length", "0.4.0", std::nullopt, truncated_undeclared,
       "the signature does not match the signed data"},
      {"artifact not found",
       "0.4.0",
       std::nullopt,
       {404, "missing"},
       "the update download failed with HTTP status 404"},
      {"signed older archive behind a newer manifest",
       "0.4.0",
       keys_.signature_config(older),
       {200, older},
       "the update archive holds version 0.2.0, not the announced one"},
      {"signed archive of another application",
       "0.4.0",
       keys_.signature_config(foreign),
       {200, foreign},
       "the update archive is not a release of this application"},
      {"signed archive escaping its directory",
       "0.4.0",
       keys_.signature_config(traversal),
       {200, traversal},
       "the update archive holds a path outside it: ../escaped"},
      {"signed archive with a link",
       "0.4.0",
       keys_.signature_config(linked),
       {200, linked},
       "the update archive holds an entry that is not a file or directory: tavlo"},
      {"signed archive without the program",
       "0.4.0",
       keys_.signature_config(no_program),
       {200, no_program},
       "the update archive has no program file tavlo"},
  };
  const auto before = snapshot(install_dir());
  for (const auto& c : cases) {
    http_->respond(
        std::string(kEndpoint),
        {200, manifest(c.manifest_version, c.signature.value_or(keys_.signature_config(archive)))
                  .dump()});
    http_->respond(std::string(kArtifactUrl), c.artifact);
    const auto installed = download_and_install();
    ASSERT_FALSE(installed.ok()) << c.what;
    EXPECT_THAT(installed.error(), ::testing::HasSubstr(c.error)) << c.what;
    EXPECT_EQ(snapshot(install_dir()), before) << c.what;
    EXPECT_EQ(siblings(), std::vector<std::string>{"tavlo"}) << c.what;
    EXPECT_FALSE(fs::exists(root_ / "escaped")) << c.what;
  }
}

TEST_F(UpdaterTest, AnInstallationWithoutItsReleaseRecordIsNeverReplaced) {
  // A build tree or a system package: the program did not install itself there.
  fs::remove(install_dir() / "release.json");
  publish("0.4.0", program_archive());
  const auto before = snapshot(install_dir());
  const auto installed = download_and_install();
  ASSERT_FALSE(installed.ok());
  EXPECT_THAT(installed.error(), ::testing::HasSubstr("was not installed in a way that lets it"));
  EXPECT_EQ(snapshot(install_dir()), before);
}

TEST_F(UpdaterTest, AnUpdateAlreadyInPlaceIsNotInstalledAgain) {
  publish("0.4.0", program_archive());
  ASSERT_TRUE(download_and_install().ok());
  const auto again = download_and_install();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "the update is not newer than the installed version 0.4.0");
}

TEST_F(UpdaterTest, DownloadThenInstallInTwoSteps) {
  publish("0.4.0", program_archive());
  const auto update = check_rid();
  const auto bytes = call("updater", "download", {{"rid", update}, {"onEvent", 9}});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "old program");

  const auto installed =
      call("updater", "install", {{"updateRid", update}, {"bytesRid", bytes.value()}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "new program");

  // An update id is not a download id, nor the other way round.
  const auto crossed =
      call("updater", "install", {{"updateRid", bytes.value()}, {"bytesRid", update}});
  ASSERT_FALSE(crossed.ok());
  EXPECT_EQ(crossed.error(), "resource id " + bytes.value().dump() + " is invalid");
}

TEST_F(UpdaterTest, AClosedUpdateCannotBeDownloaded) {
  publish("0.4.0", program_archive());
  const auto rid = check_rid();
  ASSERT_TRUE(call("resources", "close", {{"rid", rid}}).ok());
  const auto closed = call("resources", "close", {{"rid", rid}});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error(), "resource id " + std::to_string(rid) + " is invalid");
  const auto download =
      call("updater", "download_and_install", {{"rid", rid}, {"onEvent", kChannel}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(), "resource id " + std::to_string(rid) + " is invalid");
}

TEST_F(UpdaterTest, OneDownloadOfAnUpdateAtATime) {
  publish("0.4.0", program_archive());
  const auto rid = check_rid();
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool release = false;
  http_->before_body([&] {
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  auto first = std::async(std::launch::async, [&] {
    return call("updater", "download_and_install", {{"rid", rid}, {"onEvent", kChannel}});
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return inside; }));
  }
  const auto second = call("updater", "download_and_install", {{"rid", rid}, {"onEvent", "8"}});
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "this update is already being downloaded");
  EXPECT_TRUE(first.get().ok());
}

TEST_F(UpdaterTest, MalformedArgumentsAreRefusedBeforeAnyWork) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"check", {{"timeout", "soon"}}, "invalid args `timeout` for command `check`"},
      {"download_and_install",
       {{"onEvent", "1"}},
       "invalid args `rid` for command `download_and_install`"},
      {"download_and_install",
       {{"rid", 1}},
       "invalid args `onEvent` for command `download_and_install`"},
      {"download_and_install",
       {{"rid", 1}, {"onEvent", Json::object()}},
       "invalid args `onEvent` for command `download_and_install`"},
      {"install", {{"updateRid", 1}}, "invalid args `bytesRid` for command `install`"},
  };
  for (const auto& c : cases) {
    const auto reply = call("updater", c.command, c.args);
    ASSERT_FALSE(reply.ok()) << c.command;
    EXPECT_THAT(reply.error(), ::testing::HasSubstr(c.error)) << c.command;
  }
  EXPECT_TRUE(http_->requests().empty());
}

TEST_F(UpdaterTest, ArtifactsAreOnlyDownloadedOverHttps) {
  const auto archive = program_archive();
  const std::string plain = "http://releases.tavlo.test/tavlo-0.4.0.tar";
  http_->respond(std::string(kEndpoint),
                 {200, manifest("0.4.0", keys_.signature_config(archive), plain).dump()});
  http_->respond(plain, {200, archive});
  const auto installed = download_and_install();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "the update must be downloaded over https: " + plain);
  EXPECT_EQ(http_->requests().size(), 1U);  // the check alone
}

TEST_F(UpdaterTest, EndpointsMustUseHttps) {
  app_.reset();
  http_ = std::make_shared<testing::FakeHttpClient>();
  framework::Context context;
  context.config.version = {0, 3, 1, {}};
  context.config.updater.endpoints = {"http://releases.tavlo.test/latest.json"};
  framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
  builder.plugin(std::make_unique<framework::UpdaterPlugin>(http_));
  app_ = std::move(builder.build(std::move(context)).value());
  auto* plugin = app_->plugin<framework::UpdaterPlugin>();
  std::promise<Reply> promise;
  plugin->handle(*app_, Invocation{"check",
                                   Json::object(),
                                   "main",
                                   Responder([&](Reply r) { promise.set_value(std::move(r)); }),
                                   {}});
  const auto reply = promise.get_future().get();
  ASSERT_FALSE(reply.ok());
  EXPECT_THAT(reply.error(), ::testing::HasSubstr("the update endpoint must use https"));
  EXPECT_TRUE(http_->requests().empty());
}

TEST(UpdaterVersionTest, PrecedenceFollowsSemanticVersioning) {
  // Each version is newer than the one before it.
  const char* ordered[] = {"0.3.0",      "0.3.1-alpha",  "0.3.1-alpha.1", "0.3.1-alpha.beta",
                           "0.3.1-beta", "0.3.1-beta.2", "0.3.1-beta.11", "0.3.1-rc.1",
                           "0.3.1",      "0.3.10",       "0.10.0",        "1.0.0"};
  for (std::size_t i = 1; i < std::size(ordered); ++i) {
    const auto older = *framework::parse_semantic_version(ordered[i - 1]);
    const auto newer = *framework::parse_semantic_version(ordered[i]);
    EXPECT_TRUE(framework::compare_versions(older, newer) < 0)
        << ordered[i - 1] << " < " << ordered[i];
    EXPECT_TRUE(framework::compare_versions(newer, older) > 0)
        << ordered[i] << " > " << ordered[i - 1];
  }
  const auto same = *framework::parse_semantic_version("0.3.1+build.5");
  EXPECT_TRUE(framework::compare_versions(same, *framework::parse_semantic_version("0.3.1")) == 0);
}

}  // namespace
}  // namespace tavlo
