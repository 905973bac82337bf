// Unpacking an update archive: the name forms real tar tools write, and the entries that must never
// be unpacked even from a signed archive.

#include "framework/program_install.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/tar_builder.hpp"

namespace tavlo {

// When set (in a forked installer), syncfs, which an install calls just before its swap, says so
// on the first pipe and waits for a byte on the second.
std::atomic<int> swap_reached_fd{-1};
// Read end of the second pipe. syncfs looks at it only after taking a descriptor from
// swap_reached_fd, so a process that leaves that one at -1 never waits.
std::atomic<int> swap_resume_fd{-1};

namespace {

namespace fs = std::filesystem;
using testing::TarBuilder;

std::string with_byte_flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 1);
  return bytes;
}

class UpdaterArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test programs that run side by side out of each
    // other's directories.
    dir_ = fs::path(::testing::TempDir()) /
           ("archive-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts the bytes into an ArchiveFile first, as the extractor reads from one and not from memory.
  // A failure to create it is returned like a failed extraction.
  Result<void> extract(std::string_view tar) const {
    auto archive = framework::ArchiveFile::create();
    if (!archive) return archive.failure();
    TRY_VOID(archive->append({reinterpret_cast<const std::uint8_t*>(tar.data()), tar.size()}));
    return framework::extract_tar(*archive, dir_);
  }

  // A missing file reads as an empty string, so a test for an empty file has to check separately
  // that it exists.
  [[nodiscard]] std::string read(const fs::path& relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(UpdaterArchiveTest, UnpacksTheNameFormsOfCommonTarTools) {
  const std::string deep = "lib/" + std::string(120, 'a') + "/data.bin";
  const std::string deeper = "share/" + std::string(150, 'b') + ".txt";
  // 156 characters in all, more than the 100 of the tar name field. Cut at the first slash it fits
  // the ustar form: 90 in the prefix and 65 in the name.
  const std::string split = std::string(90, 'p') + "/" + std::string(60, 'q') + "/file";
  // The pax and GNU long names apply to the entry that follows them and replace the short name in
  // its own header.
  const auto tar = TarBuilder()
                       .directory("./")
                       .file("./plain.txt", "plain")
                       .file("dir//./nested.txt", "nested")
                       .pax_path(deep)
                       .file("ignored-short-name", "pax")
                       .gnu_long_name(deeper)
                       .file("ignored-too", "gnu")
                       .file(split, "ustar prefix")
                       .file("empty", "")
                       .finish();
  ASSERT_TRUE(extract(tar).ok());
  EXPECT_EQ(read("plain.txt"), "plain");
  EXPECT_EQ(read("dir/nested.txt"), "nested");
  EXPECT_EQ(read(deep), "pax");
  EXPECT_EQ(read(deeper), "gnu");
  EXPECT_EQ(read(split), "ustar prefix");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "empty"));
  EXPECT_FALSE(fs::exists(dir_ / "ignored-short-name"));
}

TEST_F(UpdaterArchiveTest, KeepsExecutableBitsButNeverSetIdOrWorldWritable) {
  ASSERT_TRUE(extract(TarBuilder()
                          .file("program", "x", 0755)
                          .file("setuid", "x", 04777)
                          .file("setgid", "x", 02775)
                          .file("readonly", "x", 0400)
                          .directory("open", 01777)
                          .finish())
                  .ok());
  const auto mode = [&](const char* name) {
    struct stat info {};
    ::stat((dir_ / name).c_str(), &info);
    // The mask takes in the set-id and sticky bits as well. With 0777 a surviving set-id bit would
    // go unnoticed.
    return info.st_mode & 07777;
  };
  // Write permission for group and others goes along with the special bits, so 04777 and 02775
  // both end as 0755. The owner can always read and write: 0400 becomes 0600.
  EXPECT_EQ(mode("program"), 0755U);
  EXPECT_EQ(mode("setuid"), 0755U);
  EXPECT_EQ(mode("setgid"), 0755U);
  EXPECT_EQ(mode("readonly"), 0600U);
  EXPECT_EQ(mode("open"), 0755U);
}

TEST_F(UpdaterArchiveTest, RefusesEntriesThatAreNotPlainFilesUnderTheRoot) {
  struct Case {
    const char* what;
    std::string tar;
    const char* error;
  };
  // The cut positions follow from tar's 512-byte blocks. A one-byte file takes a header and one
  // data block, so the second header starts at 1024: cutting at 1024 + 100 leaves 100 bytes of it,
  // and flipping byte 1024 + 10 changes the name it holds without its checksum. For the 2000-byte
  // file, 1024 keeps the header and the first 512 bytes of data.
  const Case cases[] = {
      {"absolute path", TarBuilder().file("/etc/cron.d/x", "x").finish(),
       "the update archive holds an absolute path: /etc/cron.d/x"},
      {"parent path", TarBuilder().file("a/../../tavlo-escape", "x").finish(),
       "the update archive holds a path outside it: a/../../tavlo-escape"},
      {"parent path through pax", TarBuilder().pax_path("../tavlo-escape").file("x", "x").finish(),
       "the update archive holds a path outside it: ../tavlo-escape"},
      {"symbolic link", TarBuilder().symlink("lib", "/usr/lib").finish(),
       "the update archive holds an entry that is not a file or directory: lib"},
      {"hard link", TarBuilder().entry("hard", '1', {}, 0644, "/etc/passwd").finish(),
       "the update archive holds an entry that is not a file or directory: hard"},
      {"block device", TarBuilder().entry("disk", '4').finish(),
       "the update archive holds an entry that is not a file or directory: disk"},
      {"character device", TarBuilder().entry("tty", '3').finish(),
       "the update archive holds an entry that is not a file or directory: tty"},
      {"fifo", TarBuilder().entry("pipe", '6').finish(),
       "the update archive holds an entry that is not a file or directory: pipe"},
      {"the same file twice", TarBuilder().file("a", "1").file("./a", "2").finish(),
       "cannot create"},
      {"the root as a file", TarBuilder().file("./", "x").finish(),
       "the update archive is damaged"},
      {"no end marker", TarBuilder().file("a", "1").unfinished(),
       "the update archive is truncated"},
      {"no end marker after a file filling its blocks",
       TarBuilder().file("a", std::string(512, 'x')).unfinished(),
       "the update archive is truncated"},
      {"no end marker after a directory", TarBuilder().file("a", "1").directory("d").unfinished(),
       "the update archive is truncated"},
      {"cut inside a header",
       TarBuilder().file("a", "1").file("b", "2").unfinished().substr(0, 1024 + 100),
       "the update archive is truncated"},
      {"empty", std::string(), "the update archive is truncated"},
      {"cut inside a file",
       TarBuilder().file("a", std::string(2000, 'x')).unfinished().substr(0, 1024),
       "the update archive is truncated"},
      {"not a tar", std::string(1024, 'z'), "the update archive is damaged"},
      {"header checksum off",
       with_byte_flipped(TarBuilder().file("a", "1").file("b", "2").finish(), 1024 + 10),
       "the update archive is damaged"},
      {"malformed pax record",
       TarBuilder().entry("PaxHeader", 'x', "garbage").file("x", "1").finish(),
       "the update archive is damaged"},
  };
  for (const auto& c : cases) {
    // Several cases unpack a file named "a" before they fail. Left in place, it would make the
    // next such case fail with "cannot create" and hide the error it is meant to show.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const auto result = extract(c.tar);
    ASSERT_FALSE(result.ok()) << c.what;
    // Looks for a part of the message, since "cannot create" is just the beginning of one.
    EXPECT_NE(result.error().find(c.error), std::string::npos) << c.what << ": " << result.error();
  }
  // Both parent paths would land here, next to dir_: a/../../tavlo-escape climbs one level more
  // than it descends.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "tavlo-escape"));
}

constexpr std::string_view kIdentifier = "uz.tavlo.test";

std::string release_json(std::string_view version) {
  return R"({"identifier": ")" + std::string(kIdentifier) + R"(", "version": ")" +
         std::string(version) + R"("})";
}

// Installs a minimal release made on the spot, with a record and a program that both carry the
// version, so a test can tell afterwards which release is in place. The version has to parse,
// because the parsed result is dereferenced unchecked.
Result<void> install(std::string_view version, const fs::path& directory) {
  const auto tar = TarBuilder()
                       .directory("./")
                       .file("./release.json", release_json(version))
                       .file("./tavlo", "program " + std::string(version), 0755)
                       .finish();
  auto archive = framework::ArchiveFile::create();
  if (!archive) return archive.failure();
  TRY_VOID(archive->append({reinterpret_cast<const std::uint8_t*>(tar.data()), tar.size()}));
  const framework::ArchiveExpectation expected{std::string(kIdentifier),
                                               *framework::parse_semantic_version(version),
                                               *framework::parse_semantic_version("0.3.1")};
  return framework::install_program_archive(*archive, {directory, "tavlo"}, expected);
}

bool wait_readable(int fd) {
  pollfd watched{fd, POLLIN, 0};
  constexpr int kPatienceMs = 60'000;
  // A timeout (0) and an error (-1) both count as not readable. The parent keeps its own copy of
  // the pipe's write end, so a child that dies early shows up as a timeout and not as a hang-up.
  return ::poll(&watched, 1, kPatienceMs) == 1;
}

// Two installs in two processes both checked the installed 0.3.1 before either swapped: 0.5.0
// answered ok, then 0.4.0 answered ok too and stayed installed.
TEST_F(UpdaterArchiveTest, OfTwoInstallsInTwoProcessesAnOlderOneNeverSwapsOutANewer) {
  const auto directory = dir_ / "app";
  fs::create_directories(directory);
  std::ofstream(directory / "release.json") << release_json("0.3.1");
  std::ofstream(directory / "tavlo") << "program 0.3.1";

  std::array<int, 2> reached{};
  std::array<int, 2> resume{};
  // Both pipes have to exist before the fork, so that parent and child share them.
  ASSERT_EQ(::pipe(reached.data()), 0);
  ASSERT_EQ(::pipe(resume.data()), 0);
  constexpr int kRefused = 2;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set in the child alone. The parent's copy stays at -1, so the newer install passes through
    // syncfs without stopping.
    swap_reached_fd = reached[1];
    swap_resume_fd = resume[0];
    const auto older = install("0.4.0", directory);
    // Leaves without running the test program's exit handlers a second time. The status tells the
    // parent the outcome: 0 means the older install went through, 2 that it was refused because of
    // 0.5.0, and 1 that it failed in another way. Since 0.3.1 was installed when the child
    // started, naming 0.5.0 proves that it read the installed version again after the pause.
    std::_Exit(
        older.ok() ? 0
        : older.error().starts_with("the update is not newer than the installed version 0.5.0")
            ? kRefused
            : 1);
  }
  // The older install has unpacked and is about to swap when the newer one runs whole.
  const bool paused = wait_readable(reached[0]);
  const auto newer = paused ? install("0.5.0", directory) : fail("the older install never paused");
  // Sent even if the child never reported its pause, since a child waiting in syncfs would
  // otherwise block the waitpid below.
  ASSERT_EQ(::write(resume[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (const int fd : {reached[0], reached[1], resume[0], resume[1]}) ::close(fd);
  // A failed ASSERT leaves the test at once, so the results are judged only after the child has
  // been reaped and the pipes are closed.
  ASSERT_TRUE(paused);
  ASSERT_TRUE(newer.ok()) << newer.error();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kRefused) << "the older install was not refused";
  const auto installed = framework::read_release_record(directory);
  ASSERT_TRUE(installed.ok());
  EXPECT_EQ(installed->version_text, "0.5.0");
  std::ifstream program(directory / "tavlo");
  // The record and the program are checked separately, as a swap that mixed two releases could
  // leave one of them right.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(program), {}), "program 0.5.0");
}

}  // namespace
}  // namespace tavlo

// Defined in the test program, so the code under test calls this one before libc's.
extern "C" int syncfs(int fd) noexcept {
  // The exchange takes the descriptor out, so the pause happens once per process and later calls
  // go straight on to libc.
  if (const int reached = tavlo::swap_reached_fd.exchange(-1); reached >= 0) {
    (void)::write(reached, "x", 1);
    // The read blocks until the parent writes its byte, which holds the install just before its
    // swap.
    char byte = 0;
    (void)::read(tavlo::swap_resume_fd.load(), &byte, 1);
  }
  using Syncfs = int (*)(int);
  // RTLD_NEXT finds the definition that comes after this one in the search order. Calling syncfs
  // by name would call this function again. The static keeps the result, so the lookup is done
  // once.
  static const auto real = reinterpret_cast<Syncfs>(::dlsym(RTLD_NEXT, "syncfs"));
  if (real == nullptr) std::abort();
  return real(fd);
}
