// The updater's downloads and installs over fake HTTP: the progress events a download sends to the
// page, and that only a correctly signed, newer archive of this application ever replaces the
// installation.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_paths.hpp"
#include "framework/minisign.hpp"
#include "framework/updater.hpp"
#include "support/fake_http_client.hpp"
#include "support/minisign_key_pair.hpp"
#include "support/process.hpp"
#include "support/tar_builder.hpp"
#include "support/updater_fixture.hpp"

namespace tavlo {
namespace {

namespace fs = std::filesystem;
using framework::Json;
using testing::FakeHttpResponse;
using testing::kArtifactUrl;
using testing::kChannel;
using testing::kEndpoint;
using testing::kPatience;
using testing::manifest;
using testing::MinisignKeyPair;
using testing::program_archive;
using testing::release_record;
using testing::SignatureForm;
using testing::snapshot;
using testing::TarBuilder;
using testing::UpdaterTest;

// Told of every fchmod the code under test makes, before it is made: the unpacking makes one for
// each file it wrote.
std::mutex file_mode_watch_mutex;
// Empty when nobody watches. It is called with the mutex held, so a watch must not cause another
// fchmod or create a FileModeWatch, or it would wait for itself.
std::function<void(int fd)> file_mode_watch;

// Sets the watch for one scope and clears it at the end, also when an ASSERT leaves the test
// early, so a lambda never outlives the locals it refers to. There is one slot: a second object
// would replace the first one's watch, and a copy's destructor would clear it, which is why
// copying is deleted.
class FileModeWatch {
 public:
  explicit FileModeWatch(std::function<void(int fd)> watch) {
    std::lock_guard lock(file_mode_watch_mutex);
    file_mode_watch = std::move(watch);
  }
  FileModeWatch(const FileModeWatch&) = delete;
  FileModeWatch& operator=(const FileModeWatch&) = delete;
  ~FileModeWatch() {
    // Taking the lock also waits for a watch that is just running on another thread, before what
    // it captured goes away.
    std::lock_guard lock(file_mode_watch_mutex);
    file_mode_watch = nullptr;
  }
};

TEST_F(UpdaterTest, CorrectlySignedUpdateIsSwappedIn) {
  const auto archive = program_archive();
  publish("0.4.0", archive);
  const auto installed = download_and_install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  // The command has nothing to report on success and answers null.
  EXPECT_EQ(installed.value(), nullptr);

  const auto tree = snapshot(install_dir());
  EXPECT_EQ(tree.at("tavlo"), "new program");
  EXPECT_EQ(tree.at("release.json"), release_record("0.4.0"));
  EXPECT_EQ(tree.at("resources/ringtone.wav").size(), 200'000U);
  // The archive's file mode has to survive the unpacking, or the new program could not be started.
  EXPECT_TRUE((fs::status(install_dir() / "tavlo").permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  // Neither the staged tree nor the previous installation may remain beside the new one.
  EXPECT_EQ(siblings(), std::vector<std::string>{"tavlo"});
  // The last request is the one for the archive. It carries a limit on standing still.
  EXPECT_EQ(http_->requests().back().stall_timeout, framework::kDownloadStallTimeout);

  // Started with the length, pieces that add up to it, then Finished.
  const auto events = channel_events();
  // The fewest possible are Started, one Progress and Finished. As an ASSERT it also keeps front()
  // and back() off an empty list.
  ASSERT_GE(events.size(), 3U);
  EXPECT_EQ(events.front(),
            (Json{{"event", "Started"}, {"data", {{"contentLength", archive.size()}}}}));
  EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
  std::uint64_t total = 0;
  // Skips the first and the last event. Adding to i instead of subtracting from the unsigned size
  // avoids a wrap below zero.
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
  // Replaces the archive's answer for this URL; the manifest stays as published.
  http_->respond(std::string(kArtifactUrl), response);
  ASSERT_TRUE(download_and_install().ok());
  // The length is left out altogether, so the page gets an empty object and not a null or a zero.
  EXPECT_EQ(channel_events().front(), (Json{{"event", "Started"}, {"data", Json::object()}}));
}

TEST_F(UpdaterTest, ASmallArchiveMayBeSignedInThePureForm) {
  const auto archive = program_archive();
  // Were the archive to grow past this limit, the install would be refused for its size and the
  // test would no longer be about the form of the signature.
  ASSERT_LE(archive.size(), framework::kMaxPureSignedBytes);
  // The third argument is the signature to publish, here one over the archive itself instead of
  // over its hash.
  publish("0.4.0", archive, testing::base64(keys_.signature_file(archive, SignatureForm::Pure)));
  const auto installed = download_and_install();
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "new program");
}

// The download had no overall limit: a server that announces nothing was read to its end.
TEST_F(UpdaterTest, ADownloadOfUnannouncedLengthIsStoppedAtTheLimit) {
  // A complete and correctly signed release apart from its 12582912 bytes of padding, three times
  // the limit, so only the size can be the reason for refusing it.
  const auto archive = TarBuilder()
                           .file("release.json", release_record("0.4.0"))
                           .file("tavlo", "new program", 0755)
                           .file("padding", std::string(3 * download_limit_, 'p'))
                           .finish();
  publish("0.4.0", archive);
  FakeHttpResponse response{200, archive};
  // With no length announced, the limit can be enforced only by counting the bytes as they come
  // in.
  response.declare_length = false;
  http_->respond(std::string(kArtifactUrl), response);
  const auto before = snapshot(install_dir());
  const auto installed = download_and_install();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "the update download is larger than the limit of 4194304 bytes");
  std::uint64_t read = 0;
  for (const auto& event : channel_events()) {
    if (event["event"] == "Progress") read += event["data"]["chunkLength"].get<std::uint64_t>();
  }
  // The reported pieces together stay within the limit: the download ends at the piece that would
  // pass it, and that piece is not announced to the page.
  EXPECT_LE(read, download_limit_);
  EXPECT_EQ(snapshot(install_dir()), before);
  EXPECT_EQ(siblings(), std::vector<std::string>{"tavlo"});
}

TEST_F(UpdaterTest, RefusedUpdatesChangeNothing) {
  const auto archive = program_archive();
  const MinisignKeyPair stranger;
  auto tampered = archive;
  // One letter changes and the length stays the same, so the size check has nothing to find and
  // only the signature can catch it.
  tampered[tampered.find("new program")] = 'N';
  const auto truncated = archive.substr(0, archive.size() / 2);

  struct Case {
    const char* what;
    std::string manifest_version;
    std::optional<std::string> signature;  // the good archive's when unset
    FakeHttpResponse artifact;
    const char* error;
  };
  // The same half archive in three forms, each caught one step later. First the HTTP client itself
  // notices the missing bytes; then it does not, and the updater has to compare what came with the
  // declared length; last there is no length to compare, and only the signature fails.
  FakeHttpResponse truncated_declared{200, truncated};
  truncated_declared.declared_length = archive.size();
  FakeHttpResponse truncated_unnoticed = truncated_declared;
  truncated_unnoticed.notice_short_body = false;
  FakeHttpResponse truncated_undeclared{200, truncated};
  truncated_undeclared.declare_length = false;
  // The next archives are properly signed, so what refuses them must be the look inside. This one
  // guards against a manifest that says 0.4.0 while serving a genuine 0.2.0, which would be a
  // downgrade.
  const auto older = program_archive("0.2.0");
  const auto foreign = program_archive("0.4.0", "uz.other.app");
  // Written as named, the last member would land one level above the directory being unpacked; the
  // loop looks for it as root_ / "escaped".
  const auto traversal = TarBuilder()
                             .file("release.json", release_record("0.4.0"))
                             .file("tavlo", "new program", 0755)
                             .file("../escaped", "x")
                             .finish();
  // The name is the program's, but as a link it would put /bin/sh in the program's place, so the
  // kind of entry is checked as well as its name.
  const auto linked = TarBuilder()
                          .file("release.json", release_record("0.4.0"))
                          .symlink("tavlo", "/bin/sh")
                          .finish();
  const auto no_program =
      TarBuilder().file("release.json", release_record("0.4.0")).file("other", "x").finish();
  // Signed as they should be, but longer than the configured limit, or than the pure form's.
  const auto padded = [](std::size_t bytes) {
    return TarBuilder()
        .file("release.json", release_record("0.4.0"))
        .file("tavlo", "new program", 0755)
        .file("padding", std::string(bytes, 'p'))
        .finish();
  };
  // The padding alone is as long as the limit, and the other members take it over.
  const auto oversized = padded(download_limit_);
  // 2 * 1048576 = 2097152 bytes are too many for the pure form but below the download limit of
  // 4194304, so the two rules cannot be confused.
  const auto large = padded(2 * framework::kMaxPureSignedBytes);
  ASSERT_LT(large.size(), download_limit_);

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
      {"archive past the download limit",
       "0.4.0",
       keys_.signature_config(oversized),
       {200, oversized},
       "the update download is larger than the limit of 4194304 bytes"},
      {"large archive signed in the pure form",
       "0.4.0",
       testing::base64(keys_.signature_file(large, SignatureForm::Pure)),
       {200, large},
       "a signature of the pure form covers at most 1048576 bytes"},
  };
  // Taken once for all cases: as none may change anything, each is compared with the same state.
  const auto before = snapshot(install_dir());
  for (const auto& c : cases) {
    // The manifest is served anew for each case. Where a case names no signature it gets the good
    // archive's, so that the artifact is the only thing wrong.
    http_->respond(
        std::string(kEndpoint),
        {200, manifest(c.manifest_version, c.signature.value_or(keys_.signature_config(archive)))
                  .dump()});
    http_->respond(std::string(kArtifactUrl), c.artifact);
    const auto installed = download_and_install();
    // Ends the test at the first update that goes in, since later cases would start from a changed
    // installation.
    ASSERT_FALSE(installed.ok()) << c.what;
    // Looks for the text inside the error, which may have more words around it.
    EXPECT_THAT(installed.error(), ::testing::HasSubstr(c.error)) << c.what;
    EXPECT_EQ(snapshot(install_dir()), before) << c.what;
    // Whatever stage a case reached, its temporary trees have to be gone again.
    EXPECT_EQ(siblings(), std::vector<std::string>{"tavlo"}) << c.what;
    EXPECT_FALSE(fs::exists(root_ / "escaped")) << c.what;
  }
}

TEST_F(UpdaterTest, AnInstallationWithoutItsReleaseRecordIsNeverReplaced) {
  // A build tree or a system package: the program did not install itself there.
  fs::remove(install_dir() / "release.json");
  // The update itself is good, so the missing record is the only ground for refusing it.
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
  // There is no start() between the two installs, and the same 0.4.0 is offered again. Equal is
  // not newer, so the version now on disk refuses it.
  const auto again = download_and_install();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "the update is not newer than the installed version 0.4.0");
}

// A program killed between unpacking an update and swapping it in left the staged tree beside the
// installation, and no later start removed it; one killed after the swap left the previous
// installation the same way.
TEST_F(UpdaterTest, AStartRemovesTheTreesOfAnUpdateStoppedHalfWay) {
  // The application is closed first so that the trees are already there when the next one starts.
  app_.reset();
  // Both names have the updater's form: the program's name, update or previous, and six letters or
  // digits.
  for (const auto* leftover : {".tavlo.update-Ab12Cd", ".tavlo.previous-x9Y8z7"}) {
    fs::create_directories(root_ / leftover / "resources");
    write(root_ / leftover / "tavlo", "half of an update");
    write(root_ / leftover / "resources" / "ringtone.wav", std::string(1000, 'r'));
  }
  // Not the updater's: other names, a file, a link to a tree of someone else's.
  fs::create_directories(root_ / "notes");
  write(root_ / "notes" / "kept.txt", "kept");
  for (const auto* other : {".tavlo.update-short", ".other.update-Ab12Cd",
                            ".tavlo.update-Ab12Cd.bak", ".tavlo.update-Ab!2Cd"}) {
    // Each name misses that form in one point: five characters instead of six, another program's
    // name, something after the six, or a character that is neither letter nor digit.
    fs::create_directories(root_ / other);
  }
  // The name fits, but this is a file, and the updater stages only directories.
  write(root_ / ".tavlo.update-file01", "a file");
  // The name fits here too. A clean-up that followed the link would empty notes, which is why its
  // content is checked at the end.
  fs::create_directory_symlink(root_ / "notes", root_ / ".tavlo.update-link01");

  start();
  auto names = siblings();
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".other.update-Ab12Cd", ".tavlo.update-Ab!2Cd",
                                             ".tavlo.update-Ab12Cd.bak", ".tavlo.update-file01",
                                             ".tavlo.update-link01", ".tavlo.update-short", "notes",
                                             "tavlo"}));
  EXPECT_EQ(snapshot(root_ / "notes").at("kept.txt"), "kept");
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "old program");
}

// A start that could not hand over to the running instance removed the tree that instance was
// still unpacking an update into: the install answered ok with part of the update in place. The
// trees of an install at work are kept; those of one that ended, or a day old, are removed.
TEST_F(UpdaterTest, AStartKeepsTheTreesOfAnInstallStillAtWorkInAnotherProcess) {
  app_.reset();
  // Stands for another process whose install is still running; it only has to stay alive through
  // the start.
  testing::ChildProcess installing("/bin/sleep", {"600"});
  std::optional<pid_t> ended_pid;
  {
    testing::ChildProcess ended("/bin/sleep", {"600"});
    ended_pid = ended.pid();
    ended.signal(SIGKILL);
    // The child has to be waited for, not just killed: until then its pid would still exist as a
    // zombie and could pass for a live process.
    ASSERT_TRUE(ended.wait_for(kPatience).has_value());
  }
  const auto live = std::to_string(installing.pid());
  const auto ended = std::to_string(*ended_pid);
  struct Case {
    std::string name;
    bool kept;
  };
  // Here the names carry the pid of the process that made them, before the six random characters.
  // The first four differ only in whether that process lives; the last has the live pid but is too
  // old to belong to it.
  const std::vector<Case> cases = {
      {".tavlo.update-" + live + "-Ab12Cd", true},
      {".tavlo.previous-" + live + "-x9Y8z7", true},
      {".tavlo.update-" + ended + "-Ab12Cd", false},
      {".tavlo.previous-" + ended + "-x9Y8z7", false},
      {".tavlo.update-" + live + "-Old123", false},  // a day old: its pid belongs to another now
  };
  for (const auto& leftover : cases) {
    fs::create_directories(root_ / leftover.name / "resources");
    write(root_ / leftover.name / "tavlo", "half of an update");
    write(root_ / leftover.name / "resources" / "ringtone.wav", std::string(1000, 'r'));
  }
  // Set after the files are written, because adding entries to a directory renews its time. The
  // extra hour puts it clearly past the limit. The entry is found with back(), so the old tree
  // must stay last in the list.
  fs::last_write_time(
      root_ / cases.back().name,
      fs::file_time_type::clock::now() - framework::kStaleTemporaryAge - std::chrono::hours(1));

  start();
  for (const auto& [name, kept] : cases) {
    EXPECT_EQ(fs::exists(root_ / name), kept) << name;
    if (kept) {
      // Kept means untouched: a tree that still exists but has been emptied would be just as
      // harmful to the running install.
      EXPECT_EQ(snapshot(root_ / name).at("tavlo"), "half of an update") << name;
    }
  }
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "old program");
}

// Members are written by path, and a folder removed under the unpacking was made again for the
// next one: a staged tree removed half-way was swapped in with the rest of the update and the
// install answered ok.
TEST_F(UpdaterTest, AnUpdateWhoseStagedFilesWereRemovedWhileItUnpackedIsNotInstalled) {
  // The ringtone comes first on purpose: the removal happens at the first file, so the other
  // members, among them the record and the program, are unpacked afterwards. The finished tree
  // would then have all it needs to start, except the ringtone.
  const auto archive = TarBuilder()
                           .directory("./")
                           .directory("./resources/")
                           .file("./resources/ringtone.wav", std::string(200'000, 'r'))
                           .file("./resources/icon.png", "icon")
                           .file("./release.json", release_record("0.4.0"))
                           .file("./tavlo", "new program", 0755)
                           .finish();
  publish("0.4.0", archive);
  bool removed = false;
  const FileModeWatch watch([&](int fd) {
    // After the first file, the whole staged tree goes, as a start's clean-up removed it.
    const auto written = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
    // Climbs from the file's folder until it meets the staged tree, or stops at the root. The flag
    // ends the climb and also limits the removal to a single time.
    for (auto folder = written.parent_path(); !removed && folder != folder.root_path();
         folder = folder.parent_path()) {
      if (!folder.filename().string().starts_with(".tavlo.update-")) continue;
      // Runs before the real fchmod. The descriptor stays valid although its file is gone, so that
      // call still succeeds and the loss has to be noticed in another way.
      fs::remove_all(folder);
      removed = true;
    }
  });
  const auto installed = download_and_install();
  // Had the watch never met a staged tree, the rest would prove nothing, so this is checked first.
  ASSERT_TRUE(removed);
  ASSERT_FALSE(installed.ok()) << "installed with part of the update";
  EXPECT_THAT(installed.error(), ::testing::HasSubstr("were removed from"));
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "old program");
  EXPECT_EQ(siblings(), std::vector<std::string>{"tavlo"});
}

TEST_F(UpdaterTest, DownloadThenInstallInTwoSteps) {
  publish("0.4.0", program_archive());
  const auto update = check_rid();
  const auto bytes = call("updater", "download", {{"rid", update}, {"onEvent", 9}});
  // The download answers with a resource id for the bytes and not with the bytes, so the page
  // holds only a handle to pass to install.
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // Downloading alone must leave the installation as it was.
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "old program");

  const auto installed =
      call("updater", "install", {{"updateRid", update}, {"bytesRid", bytes.value()}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(snapshot(install_dir()).at("tavlo"), "new program");

  // An update id is not a download id, nor the other way round.
  const auto crossed =
      call("updater", "install", {{"updateRid", bytes.value()}, {"bytesRid", update}});
  ASSERT_FALSE(crossed.ok());
  // Ids are tied to the kind of thing they stand for. The error names the id given as updateRid,
  // so that one is looked up first.
  EXPECT_EQ(crossed.error(), "resource id " + bytes.value().dump() + " is invalid");
}

TEST_F(UpdaterTest, AClosedUpdateCannotBeDownloaded) {
  publish("0.4.0", program_archive());
  const auto rid = check_rid();
  ASSERT_TRUE(call("resources", "close", {{"rid", rid}}).ok());
  // Closing twice is an error, which shows that the first close really removed the id.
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
  // Holds the first download just before its body, so that it is certainly under way when the
  // second one is asked for.
  http_->before_body([&] {
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    // The flag is checked along with the notification, so neither a stray wake-up nor a release
    // that came early can upset the wait.
    changed.wait(lock, [&] { return release; });
  });
  // The async policy is needed: a deferred call would begin only at get(), and the wait for inside
  // would run out.
  auto first = std::async(std::launch::async, [&] {
    return call("updater", "download_and_install", {{"rid", rid}, {"onEvent", kChannel}});
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return inside; }));
  }
  // Runs on the test's own thread while the first is held, so it has to be refused at once. If it
  // waited its turn, release would never be set.
  const auto second = call("updater", "download_and_install", {{"rid", rid}, {"onEvent", "8"}});
  {
    std::lock_guard lock(mutex);
    // Released before the result of the second call is checked: a failing ASSERT would leave the
    // test, and the future's destructor would then wait for a download that is still being held.
    release = true;
  }
  changed.notify_all();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "this update is already being downloaded");
  // The refused second call must not have disturbed the first, which still completes.
  EXPECT_TRUE(first.get().ok());
}

}  // namespace
}  // namespace tavlo

// Defined in the test program, so the code under test calls this one before libc's.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
  {
    // The lock covers both the check and the call, so the watch cannot be cleared between them. It
    // ends with the block, and the real fchmod runs without it.
    std::lock_guard lock(tavlo::file_mode_watch_mutex);
    if (tavlo::file_mode_watch) tavlo::file_mode_watch(fd);
  }
  using Fchmod = int (*)(int, mode_t);
  // RTLD_NEXT searches after this program and so finds libc's function instead of this one, which
  // would call itself for ever. It is looked up once and kept.
  static const auto real = reinterpret_cast<Fchmod>(::dlsym(RTLD_NEXT, "fchmod"));
  // Stops the program, because a returned error would look like an ordinary failure to change a
  // file's mode.
  if (real == nullptr) std::abort();
  return real(fd, mode);
}
