/*
 * Finds the per-user data directory, replaces files through a temporary and a rename, and clears
 * away what dead processes left. The file names link these parts: write_file_atomically and
 * make_marked_directory put their pid into a name, writer_of_marked_tail reads it back, and
 * left_behind combines it with the entry's age to decide whether the removal functions may delete.
 * Makers and parser share no other record, so the name format has to change on both sides at once.
 */
#include "framework/app_paths.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/file_descriptor.hpp"
#include "framework/system_error.hpp"

namespace tavlo::framework {
namespace {

// "<what> <path>: <the reason errno gives>".
std::string os_failure(std::string_view what, const std::filesystem::path& path) {
  // Reads errno, so call it straight after the failing call, before any cleanup can overwrite the
  // value.
  return std::string(what) + " " + path.string() + ": " + errno_text(errno);
}

// mkstemp's replacement for the trailing XXXXXX: letters and digits.
constexpr std::size_t kTemporaryUniqueLength = 6;
// INT_MAX, 2147483647, has ten digits; the limit also keeps the parsed number well inside a long
// long.
constexpr std::size_t kPidDigitsMax = 10;

bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a name made by make_marked_directory with some prefix ends in.
struct MarkedTail {
  std::optional<pid_t> writer;  // none in the names of builds that did not mark them
};

// Absence has two levels: nullopt is a foreign name to leave alone, while a MarkedTail without a
// writer is an old-style name. "4711-a1B2c3" gives writer 4711, "a1B2c3" gives no writer, and
// "notes" gives nullopt.
std::optional<MarkedTail> marked_tail(std::string_view tail) {
  if (const auto writer = writer_of_marked_tail(tail)) return MarkedTail{writer};
  if (tail.size() == kTemporaryUniqueLength && std::all_of(tail.begin(), tail.end(), is_alnum)) {
    return MarkedTail{};
  }
  return std::nullopt;
}

// Whether a process with this pid exists, whoever owns it.
bool process_running(pid_t pid) {
  // Signal 0 delivers nothing and only checks the pid; EPERM means the process exists but belongs
  // to another user.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::optional<pid_t> writer_of_marked_tail(std::string_view tail) {
  const auto dash = tail.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > kPidDigitsMax) return std::nullopt;
  const auto digits = tail.substr(0, dash);
  const auto unique = tail.substr(dash + 1);
  if (unique.size() != kTemporaryUniqueLength ||
      !std::all_of(unique.begin(), unique.end(), is_alnum) ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long pid = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // Ten digits can still spell 9999999999, which pid_t could not hold. Zero is refused because
  // kill would take it as the caller's own process group and report it running.
  if (parsed.ec != std::errc() || pid <= 0 || pid > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(pid);
}

Result<std::filesystem::path> make_marked_directory(const std::filesystem::path& parent,
                                                    std::string_view prefix) {
  // mkdtemp needs the six X at the end and overwrites them in place, so pattern holds the real
  // name afterwards.
  auto pattern = (parent / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(os_failure("cannot create a directory in", parent));
  }
  return std::filesystem::path(pattern);
}

void remove_left_directories(const std::filesystem::path& parent, std::string_view prefix) {
  std::error_code error;
  // Collected first and deleted later, so the directory does not change while it is being
  // iterated.
  std::vector<std::filesystem::path> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const auto name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const auto tail = marked_tail(std::string_view(name).substr(prefix.size()));
    if (!tail) continue;
    // A process still at work (its pid is in the name) keeps its directory.
    if (tail->writer && !left_behind(entry, *tail->writer)) continue;
    // lstat looks at the entry itself, so a link to a directory does not pass as a directory.
    struct stat found {};
    if (::lstat(entry.path().c_str(), &found) == 0 && S_ISDIR(found.st_mode) &&
        found.st_uid == ::getuid()) {
      leftovers.push_back(entry.path());
    }
  }
  for (const auto& leftover : leftovers) {
    std::error_code ignored;
    std::filesystem::remove_all(leftover, ignored);
  }
}

bool left_behind(const std::filesystem::directory_entry& entry, pid_t writer) {
  if (!process_running(writer)) return true;
  std::error_code error;
  const auto written = entry.last_write_time(error);
  // An age that cannot be read counts as still in use, so doubt never leads to a deletion.
  if (error) return false;
  return std::filesystem::file_time_type::clock::now() - written > kStaleTemporaryAge;
}

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return fail("no home directory to keep application data in");
  }
  return base / std::string(identifier);
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("cannot create " + path.parent_path().string() + ": " + error.message());
  std::string temp =
      path.string() + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "-XXXXXX";
  // mkstemp creates the file for its owner only, and the rename carries that mode over to the
  // target.
  FileDescriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return fail(os_failure("cannot create a file beside", path));
  std::string_view rest = content;
  // write may accept only part of the data, so each round drops what was taken and continues with
  // the rest.
  while (!rest.empty()) {
    const auto written = ::write(fd.get(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // The text is built before unlink, which may change errno.
      const auto text = os_failure("cannot write", temp);
      ::unlink(temp.c_str());
      return fail(text);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // The data must be on disk before the rename, or a power loss could leave the new name on
  // incomplete content. close is called by hand so its error is noticed too.
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    const auto text = os_failure("cannot write", temp);
    ::unlink(temp.c_str());
    return fail(text);
  }
  // rename swaps the target in one step: a reader opens either the old content or the new.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const auto text = os_failure("cannot replace", path);
    ::unlink(temp.c_str());
    return fail(text);
  }
  // Still a failure, so callers that keep a write pending try again, but one that says the new
  // content is in place: only its survival of a power loss is in doubt.
  if (auto synced = sync_directory(path.parent_path()); !synced) {
    return fail(path.string() + " is written but may not survive a power loss: " + synced.error());
  }
  return {};
}

Result<void> sync_directory(const std::filesystem::path& path) {
  FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return fail(os_failure("cannot open", path));
  // EINVAL: a file system that has nothing to sync for a directory.
  if (::fsync(dir.get()) != 0 && errno != EINVAL) return fail(os_failure("cannot sync", path));
  return {};
}

std::optional<pid_t> temporary_writer(std::string_view file_name) {
  // The last infix counts, because the target's own name may contain one:
  // "a.tmp-b.tmp-4711-a1B2c3" still gives 4711. At position 0 there would be no target name.
  const auto infix = file_name.rfind(kTemporaryInfix);
  if (infix == std::string_view::npos || infix == 0) return std::nullopt;
  return writer_of_marked_tail(file_name.substr(infix + kTemporaryInfix.size()));
}

std::size_t remove_stale_temporaries(const std::filesystem::path& data_dir) {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(data_dir, fs::directory_options::skip_permission_denied,
                                      error);
  // Best effort: whatever cannot be listed or removed stays for a later start.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const auto& entry = *it;
    std::error_code status_error;
    // The status of the entry itself, so a link is neither a directory nor a regular file here and
    // is skipped.
    const auto status = entry.symlink_status(status_error);
    if (status_error) continue;
    const auto name = entry.path().filename().string();
    if (status.type() == fs::file_type::directory) {
      // Only a top-level directory of this name is left out; one deeper down is searched. The call
      // must come before the next increment, which would otherwise descend.
      if (it.depth() == 0 && name == kWebEngineDataDir) it.disable_recursion_pending();
      continue;
    }
    if (status.type() != fs::file_type::regular) continue;
    const auto writer = temporary_writer(name);
    if (!writer || !left_behind(entry, *writer)) continue;
    std::error_code remove_error;
    // remove returns false without an error when the file is already gone, so the count holds only
    // files deleted by this call.
    if (fs::remove(entry.path(), remove_error)) ++removed;
  }
  return removed;
}

Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(os_failure("cannot read", path));
  std::ostringstream content;
  // An empty file inserts nothing and sets failbit on content, yet str() still returns the correct
  // empty string.
  content << in.rdbuf();
  return content.str();
}

}  // namespace tavlo::framework
