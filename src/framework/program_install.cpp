#include "framework/program_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/app_paths.hpp"
#include "framework/json_input.hpp"
#include "framework/semantic_version.hpp"
#include "framework/system_error.hpp"

namespace tavlo::framework {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr std::string_view kStagingInfix = ".update-";
constexpr std::string_view kPreviousInfix = ".previous-";
constexpr mode_t kPermissionBits = 0755;  // never set-id or sticky, never writable by others

constexpr std::string_view kTruncated = "the update archive is truncated";
constexpr std::string_view kDamaged = "the update archive is damaged";

// Removes a directory tree when it goes out of scope, unless released.
class TreeRemover {
 public:
  explicit TreeRemover(std::filesystem::path path) : path_(std::move(path)) {}
  TreeRemover(const TreeRemover&) = delete;
  TreeRemover& operator=(const TreeRemover&) = delete;
  ~TreeRemover() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  void reset(std::filesystem::path path) { path_ = std::move(path); }

 private:
  std::filesystem::path path_;
};

// --- archive reading -------------------------------------------------------------------------

struct ArchiveReaderFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderFree>;

// Feeds the archive reader from the download, and remembers whether the reader asked for more
// than there is: a failure after that means the archive was cut short, any other is damage.
class ArchiveSource {
 public:
  explicit ArchiveSource(const ArchiveFile& file) : file_(file), buffer_(kReadChunk) {}

  static la_ssize_t read(archive* reader, void* self, const void** block) {
    auto& source = *static_cast<ArchiveSource*>(self);
    auto count = source.file_.read_at(source.offset_, source.buffer_);
    if (!count) {
      source.read_error_ = count.error();
      archive_set_error(reader, EIO, "%s", count.error().c_str());
      return ARCHIVE_FATAL;
    }
    if (*count == 0) source.exhausted_ = true;
    source.offset_ += *count;
    *block = source.buffer_.data();
    return static_cast<la_ssize_t>(*count);
  }

  // Why the reader stopped with an error.
  [[nodiscard]] Failure failure() const {
    if (read_error_) return fail(*read_error_);
    return fail(std::string(exhausted_ ? kTruncated : kDamaged));
  }

 private:
  const ArchiveFile& file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
  bool exhausted_ = false;
  std::optional<std::string> read_error_;
};

// A member name as a path below the extraction root; empty for the root itself.
Result<std::filesystem::path> relative_member(std::string_view name) {
  if (name.starts_with('/')) {
    return fail("the update archive holds an absolute path: " + std::string(name));
  }
  std::filesystem::path relative;
  for (auto rest = name; !rest.empty();) {
    const auto slash = rest.find('/');
    const auto part = rest.substr(0, slash);
    if (part == "..") {
      return fail("the update archive holds a path outside it: " + std::string(name));
    }
    if (!part.empty() && part != ".") relative /= std::string(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return relative;
}

Result<void> make_directory(const std::filesystem::path& path, mode_t mode) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
    return fail("cannot create " + path.string() + " from the update archive");
  }
  if (::chmod(path.c_str(), (mode & kPermissionBits) | S_IRWXU) != 0) {
    return fail("cannot set the mode of " + path.string() + ": " + errno_text(errno));
  }
  return {};
}

Result<void> copy_data(archive* reader, const ArchiveSource& source, int fd) {
  std::vector<std::uint8_t> chunk(kCopyChunk);
  while (true) {
    const auto count = archive_read_data(reader, chunk.data(), chunk.size());
    if (count == 0) return {};
    if (count < 0) return source.failure();
    const auto piece = static_cast<std::size_t>(count);
    for (std::size_t written = 0; written < piece;) {
      const auto wrote = ::write(fd, chunk.data() + written, piece - written);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return fail("cannot write the update: " + errno_text(errno));
      written += static_cast<std::size_t>(wrote);
    }
  }
}

Result<void> write_member(archive* reader, const ArchiveSource& source,
                          const std::filesystem::path& path, mode_t mode) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("cannot create " + path.parent_path().string() + ": " + error.message());
  // Exclusive creation: a member named twice is refused instead of silently overwritten.
  FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return fail("cannot create " + path.string() + ": " + errno_text(errno));
  TRY_VOID(copy_data(reader, source, file.get()));
  if (::fchmod(file.get(), (mode & kPermissionBits) | S_IRUSR | S_IWUSR) != 0) {
    return fail("cannot set the mode of " + path.string() + ": " + errno_text(errno));
  }
  return {};
}

// Only regular files and directories are unpacked, whatever the reader would make of the rest;
// an entry that names a link target is a link, whatever its type says.
Result<void> extract_entry(archive* reader, archive_entry* entry, const ArchiveSource& source,
                           const std::filesystem::path& into) {
  const char* pathname = archive_entry_pathname(entry);
  if (pathname == nullptr) return fail(std::string(kDamaged));
  const std::string name(pathname);
  const auto relative = TRY(relative_member(name));
  const bool link =
      archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
  const auto type = archive_entry_filetype(entry);
  const auto mode = static_cast<mode_t>(archive_entry_perm(entry));
  if (!link && type == AE_IFDIR) {
    if (!relative.empty()) TRY_VOID(make_directory(into / relative, mode));
    return {};
  }
  if (!link && type == AE_IFREG) {
    if (relative.empty()) return fail(std::string(kDamaged));
    return write_member(reader, source, into / relative, mode);
  }
  return fail("the update archive holds an entry that is not a file or directory: " + name);
}

// --- installation ----------------------------------------------------------------------------

// Named with this process's pid, so a start's clean-up leaves it alone while the install runs.
Result<std::filesystem::path> make_sibling_directory(const std::filesystem::path& directory,
                                                     std::string_view infix) {
  return make_marked_directory(directory.parent_path(),
                               "." + directory.filename().string() + std::string(infix));
}

// Swaps the staged tree in; the answer is where the previous installation now is.
Result<std::filesystem::path> swap_in(const std::filesystem::path& staged,
                                      const std::filesystem::path& directory) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, directory.c_str(), RENAME_EXCHANGE) == 0) {
    return staged;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return fail("cannot swap in the update: " + errno_text(errno));
  }
  // A file system without exchange: two renames, the first undone when the second fails.
  const auto previous = TRY(make_sibling_directory(directory, kPreviousInfix));
  if (::rename(directory.c_str(), previous.c_str()) != 0) {
    const auto error = errno;
    ::rmdir(previous.c_str());
    return fail("cannot move the installed program aside: " + errno_text(error));
  }
  if (::rename(staged.c_str(), directory.c_str()) != 0) {
    const auto error = errno;
    (void)::rename(previous.c_str(), directory.c_str());
    return fail("cannot move the update into place: " + errno_text(error));
  }
  return previous;
}

// The regular files in a tree, links not followed; nullopt when it cannot be read whole.
std::optional<std::size_t> count_files(const std::filesystem::path& root) {
  std::error_code error;
  std::size_t count = 0;
  std::filesystem::recursive_directory_iterator it(root, error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::error_code status_error;
    if (it->symlink_status(status_error).type() == std::filesystem::file_type::regular) ++count;
    if (status_error) return std::nullopt;
  }
  if (error) return std::nullopt;
  return count;
}

// Held from an install's last check of the installed version through its swap, so two installs
// in two processes cannot both pass the check and let the last swap win. The lock is on the folder
// that holds the installation: it stays where it is through the swap, and no lock file is left
// beside the program.
Result<FileDescriptor> lock_installation(const std::filesystem::path& directory) {
  const auto path = directory.parent_path();
  FileDescriptor lock(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock) return fail("cannot lock " + path.string() + ": " + errno_text(errno));
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fail("cannot lock " + path.string() + ": " + errno_text(errno));
  }
  return lock;
}

// The installed release must be this application's, older than the update and than the running
// program.
Result<void> check_installed(const std::filesystem::path& directory,
                             const ArchiveExpectation& expected) {
  const auto installed = read_release_record(directory);
  if (!installed || installed->identifier != expected.identifier) {
    return fail("the program in " + directory.string() +
                " was not installed in a way that lets it update itself");
  }
  if (compare_versions(expected.version, expected.running) <= 0 ||
      compare_versions(expected.version, installed->version) <= 0) {
    return fail("the update is not newer than the installed version " + installed->version_text);
  }
  return {};
}

std::filesystem::path normal_directory(const std::filesystem::path& path) {
  auto normal = std::filesystem::absolute(path).lexically_normal();
  if (normal.filename().empty()) normal = normal.parent_path();
  return normal;
}

}  // namespace

Result<ReleaseRecord> read_release_record(const std::filesystem::path& directory) {
  const auto file = directory / std::string(kReleaseRecordFile);
  const auto text = TRY(read_file(file));
  const auto document = parse_json_input(text);
  const auto invalid = [&] { return fail(file.string() + " is not a valid release record"); };
  if (!document || !document->is_object()) return invalid();
  const Json& json = *document;
  const auto identifier = json.find("identifier");
  const auto version = json.find("version");
  if (identifier == json.end() || !identifier->is_string() || version == json.end() ||
      !version->is_string()) {
    return invalid();
  }
  ReleaseRecord record;
  record.identifier = identifier->get<std::string>();
  record.version_text = version->get<std::string>();
  auto parsed = parse_semantic_version(record.version_text);
  if (!parsed) return invalid();
  record.version = std::move(parsed.value());
  return record;
}

InstallTarget install_target_of(const std::filesystem::path& program_path) {
  return {program_path.parent_path(), program_path.filename().string()};
}

// --- ArchiveFile -----------------------------------------------------------------------------

Result<ArchiveFile> ArchiveFile::create() {
  std::error_code error;
  const auto dir = std::filesystem::temp_directory_path(error);
  if (error) return fail("no temporary directory for the update: " + error.message());
  FileDescriptor fd(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd) {
    // File systems without unnamed files: a named one, unlinked at once.
    auto pattern = (dir / "tavlo-update-XXXXXX").string();
    fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return fail("cannot create a temporary file for the update: " + errno_text(errno));
    ::unlink(pattern.c_str());
  }
  return ArchiveFile(std::move(fd));
}

Result<void> ArchiveFile::append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto count = ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail("cannot store the update download: " + errno_text(errno));
    size_ += static_cast<std::uint64_t>(count);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

Result<std::size_t> ArchiveFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  while (true) {
    const auto count = ::pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail("cannot read the update download: " + errno_text(errno));
    return static_cast<std::size_t>(count);
  }
}

// --- extraction and installation -------------------------------------------------------------

namespace {

// extract_tar, answering how many regular files it wrote.
Result<std::size_t> extract_files(const ArchiveFile& archive, const std::filesystem::path& into) {
  ArchiveReader reader(archive_read_new());
  if (!reader) return fail("cannot read the update archive: out of memory");
  // Plain tar only (ustar, pax, GNU): the update is never compressed, and nothing else is read.
  if (archive_read_support_format_tar(reader.get()) != ARCHIVE_OK) {
    return fail(std::string("cannot read the update archive: ") +
                archive_error_string(reader.get()));
  }
  ArchiveSource source(archive);
  if (archive_read_open(reader.get(), &source, nullptr, &ArchiveSource::read, nullptr) !=
      ARCHIVE_OK) {
    return source.failure();
  }
  std::size_t files = 0;
  while (true) {
    archive_entry* entry = nullptr;
    const auto status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // Warnings too: a header the reader had to repair or reinterpret is not unpacked.
    if (status != ARCHIVE_OK) return source.failure();
    TRY_VOID(extract_entry(reader.get(), entry, source, into));
    // Only a plain file's entry writes one (extract_entry refuses links).
    if (archive_entry_filetype(entry) == AE_IFREG) ++files;
  }
  // An archive ends with zero blocks, which the reader consumes; one that simply stops (nothing
  // consumed after the last entry) was cut short.
  if (archive_filter_bytes(reader.get(), 0) == archive_read_header_position(reader.get())) {
    return fail(std::string(kTruncated));
  }
  return files;
}

}  // namespace

Result<void> extract_tar(const ArchiveFile& archive, const std::filesystem::path& into) {
  TRY_VOID(extract_files(archive, into));
  return {};
}

Result<void> install_program_archive(const ArchiveFile& archive, const InstallTarget& target,
                                     const ArchiveExpectation& expected) {
  const auto directory = normal_directory(target.directory);
  TRY_VOID(check_installed(directory, expected));

  const auto staged = TRY(make_sibling_directory(directory, kStagingInfix));
  TreeRemover remove(staged);
  struct stat current {};
  if (::stat(directory.c_str(), &current) == 0) {
    (void)::chmod(staged.c_str(), (current.st_mode & kPermissionBits) | S_IRWXU);
  }
  const auto files = TRY(extract_files(archive, staged));
  // Whatever removed part of the tree meanwhile (members are written by path, and a removed folder
  // is made again for the next one), what is left is not the update.
  if (count_files(staged) != files) {
    return fail("the update's files were removed from " + staged.string() + " while it unpacked");
  }

  const auto record = read_release_record(staged);
  if (!record) return fail("the update archive has no valid release record");
  if (record->identifier != expected.identifier) {
    return fail("the update archive is not a release of this application");
  }
  if (compare_versions(record->version, expected.version) != 0) {
    return fail("the update archive holds version " + record->version_text +
                ", not the announced one");
  }
  struct stat program {};
  const auto program_path = staged / target.program;
  if (::lstat(program_path.c_str(), &program) != 0 || !S_ISREG(program.st_mode) ||
      (program.st_mode & S_IXUSR) == 0) {
    return fail("the update archive has no program file " + target.program);
  }

  // Everything on disk before the swap, so a crash never leaves a half-written program in place.
  {
    FileDescriptor staged_dir(::open(staged.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (staged_dir) (void)::syncfs(staged_dir.get());
  }
  std::filesystem::path previous;
  {
    // Another install may have swapped in its update while this one unpacked.
    const auto lock = TRY(lock_installation(directory));
    TRY_VOID(check_installed(directory, expected));
    previous = TRY(swap_in(staged, directory));
  }
  remove.reset(previous);
  // Best effort: the new program is in place and runs either way.
  (void)sync_directory(directory.parent_path());
  return {};
}

void remove_interrupted_updates(const InstallTarget& target) {
  const auto directory = normal_directory(target.directory);
  if (!read_release_record(directory)) return;
  const auto name = "." + directory.filename().string();
  remove_left_directories(directory.parent_path(), name + std::string(kStagingInfix));
  remove_left_directories(directory.parent_path(), name + std::string(kPreviousInfix));
}

}  // namespace tavlo::framework
