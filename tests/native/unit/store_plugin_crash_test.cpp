// The key/value store plugin after a crash: what a write killed midway, a stale temporary or a
// damaged file leaves behind, and what the next start does with it; and what a file written by
// rename has on disk when a power loss may follow.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/app_paths.hpp"
#include "framework/store.hpp"
#include "framework/system_error.hpp"
#include "support/scratch_dir.hpp"
#include "support/store_plugin_fixture.hpp"

namespace tavlo {
namespace {

using framework::Json;
using testing::kManual;
using testing::StorePluginTest;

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

// Told of every fsync the code under test makes, before it is made; answers the errno the fsync
// fails with, or 0 to make it.
std::mutex fsync_watch_mutex;
std::function<int(int fd)> fsync_watch;

class FsyncWatch {
 public:
  explicit FsyncWatch(std::function<int(int fd)> watch) {
    std::lock_guard lock(fsync_watch_mutex);
    fsync_watch = std::move(watch);
  }
  FsyncWatch(const FsyncWatch&) = delete;
  FsyncWatch& operator=(const FsyncWatch&) = delete;
  ~FsyncWatch() {
    std::lock_guard lock(fsync_watch_mutex);
    fsync_watch = nullptr;
  }
};

bool is_same_file_as(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

TEST(StoreFileWrite, TheFolderIsSyncedAfterTheRenameThatCommitsTheFile) {
  const testing::ScratchDir dir("durable-write");
  const auto file = dir.path() / "store.json";
  ASSERT_TRUE(framework::write_file_atomically(file, "old").ok());
  // What the file read as each time its directory was synced.
  std::vector<std::string> seen_at_directory_sync;
  {
    const FsyncWatch watch([&](int fd) {
      if (!is_same_file_as(fd, dir.path())) return 0;
      const auto content = framework::read_file(file);
      seen_at_directory_sync.push_back(content ? *content : content.error());
      return 0;
    });
    const auto written = framework::write_file_atomically(file, "new");
    ASSERT_TRUE(written.ok()) << written.error();
  }
  EXPECT_EQ(seen_at_directory_sync, std::vector<std::string>{"new"});
}

// A folder sync that failed after the rename was told as a failed write, although the new file was
// in place: still a failure (a store keeps its save pending and tries again), but one that says so.
TEST(StoreFileWrite, AFolderSyncThatFailsAfterTheRenameSaysTheFileIsWritten) {
  const testing::ScratchDir dir("durable-write");
  const auto file = dir.path() / "store.json";
  ASSERT_TRUE(framework::write_file_atomically(file, "old").ok());
  {
    const FsyncWatch watch([&](int fd) { return is_same_file_as(fd, dir.path()) ? EIO : 0; });
    const auto written = framework::write_file_atomically(file, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), file.string() +
                                   " is written but may not survive a power loss: cannot sync " +
                                   dir.path().string() + ": " + framework::errno_text(EIO));
  }
  EXPECT_EQ(framework::read_file(file).value(), "new");
}

}  // namespace
}  // namespace tavlo

// Defined in the test program, so the code under test calls this one before libc's.
extern "C" int fsync(int fd) {
  {
    std::lock_guard lock(tavlo::fsync_watch_mutex);
    if (tavlo::fsync_watch) {
      if (const int error = tavlo::fsync_watch(fd); error != 0) {
        errno = error;
        return -1;
      }
    }
  }
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (real == nullptr) std::abort();
  return real(fd);
}
