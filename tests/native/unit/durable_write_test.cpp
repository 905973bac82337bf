// A file written through its temporary and a rename is on disk once the write answers: the file's
// data and the directory entry that the rename changed.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app_paths.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

// Told of every fsync the code under test makes, before it is made.
std::mutex watch_mutex;
std::function<void(int fd)> fsync_watch;

class FsyncWatch {
 public:
  explicit FsyncWatch(std::function<void(int fd)> watch) {
    std::lock_guard lock(watch_mutex);
    fsync_watch = std::move(watch);
  }
  FsyncWatch(const FsyncWatch&) = delete;
  FsyncWatch& operator=(const FsyncWatch&) = delete;
  ~FsyncWatch() {
    std::lock_guard lock(watch_mutex);
    fsync_watch = nullptr;
  }
};

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

TEST(DurableWrite, TheDirectoryIsSyncedAfterTheRenameThatCommitsTheFile) {
  const testing::ScratchDir dir("durable-write");
  const auto file = dir.path() / "store.json";
  ASSERT_TRUE(framework::write_file_atomically(file, "old").ok());
  // What the file read as each time its directory was synced.
  std::vector<std::string> seen_at_directory_sync;
  {
    const FsyncWatch watch([&](int fd) {
      if (!same_file(fd, dir.path())) return;
      const auto content = framework::read_file(file);
      seen_at_directory_sync.push_back(content ? *content : content.error());
    });
    const auto written = framework::write_file_atomically(file, "new");
    ASSERT_TRUE(written.ok()) << written.error();
  }
  EXPECT_EQ(seen_at_directory_sync, std::vector<std::string>{"new"});
}

}  // namespace
}  // namespace tavlo

// Defined in the test program, so the code under test calls this one before libc's.
extern "C" int fsync(int fd) {
  {
    std::lock_guard lock(tavlo::watch_mutex);
    if (tavlo::fsync_watch) tavlo::fsync_watch(fd);
  }
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (real == nullptr) std::abort();
  return real(fd);
}
