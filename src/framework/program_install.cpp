#include "framework/program_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/app_paths.hpp"
#include "framework/json_input.hpp"
#include "framework/semantic_version.hpp"

namespace tavlo::framework {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kBlock = 512;
constexpr std::size_t kCopyChunk = 64 * 1024;
// pax and GNU long-name records are small; anything larger is not a name.
constexpr std::uint64_t kMaxMetaBytes = 1024 * 1024;
constexpr std::string_view kStagingInfix = ".update-";
constexpr std::string_view kPreviousInfix = ".previous-";
constexpr mode_t kPermissionBits = 0755;  // never set-id or sticky, never writable by others

constexpr std::string_view kTruncated = "the update archive is truncated";
constexpr std::string_view kDamaged = "the update archive is damaged";

using Block = std::array<std::uint8_t, kBlock>;

std::string errno_text(int error) {
  return std::generic_category().message(error);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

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

// --- tar -------------------------------------------------------------------------------------

std::string field_text(const Block& block, std::size_t offset, std::size_t length) {
  const auto* start = reinterpret_cast<const char*>(block.data() + offset);
  std::size_t size = 0;
  while (size < length && start[size] != '\0') ++size;
  return {start, size};
}

std::optional<std::uint64_t> field_number(const Block& block, std::size_t offset,
                                          std::size_t length) {
  const auto* field = block.data() + offset;
  if ((field[0] & 0x80) != 0) {
    // GNU base-256 form for values beyond the octal field.
    if ((field[0] & 0x40) != 0) return std::nullopt;
    std::uint64_t value = field[0] & 0x3f;
    for (std::size_t i = 1; i < length; ++i) {
      if (value > (UINT64_MAX >> 8)) return std::nullopt;
      value = (value << 8) | field[i];
    }
    return value;
  }
  std::size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  std::uint64_t value = 0;
  for (; i < length && field[i] != '\0' && field[i] != ' '; ++i) {
    if (field[i] < '0' || field[i] > '7' || value > (UINT64_MAX >> 3)) return std::nullopt;
    value = (value << 3) | static_cast<std::uint64_t>(field[i] - '0');
  }
  return value;
}

bool checksum_holds(const Block& block) {
  const auto stored = field_number(block, 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : block[i];
  return sum == *stored;
}

bool all_zero(const Block& block) {
  for (const auto byte : block) {
    if (byte != 0) return false;
  }
  return true;
}

class TarReader {
 public:
  explicit TarReader(const ArchiveFile& archive) : archive_(archive) {}

  // The next header block; nullopt at the very end of the file.
  Result<std::optional<Block>> header() {
    if (offset_ == archive_.size()) return std::optional<Block>{};
    Block block{};
    TRY_VOID(read_exact(block));
    return std::optional<Block>(block);
  }

  Result<std::string> text(std::uint64_t size) {
    if (size > kMaxMetaBytes) return fail(std::string(kDamaged));
    std::string data(size, '\0');
    TRY_VOID(read_exact({reinterpret_cast<std::uint8_t*>(data.data()), data.size()}));
    TRY_VOID(skip_padding(size));
    return data;
  }

  Result<void> copy_to(int fd, std::uint64_t size) {
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (std::uint64_t left = size; left > 0;) {
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      TRY_VOID(read_exact({chunk.data(), piece}));
      for (std::size_t written = 0; written < piece;) {
        const auto count = ::write(fd, chunk.data() + written, piece - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail("cannot write the update: " + errno_text(errno));
        written += static_cast<std::size_t>(count);
      }
      left -= piece;
    }
    return skip_padding(size);
  }

  Result<void> skip(std::uint64_t size) {
    const auto padded = (size + kBlock - 1) / kBlock * kBlock;
    if (archive_.size() - offset_ < padded) return fail(std::string(kTruncated));
    offset_ += padded;
    return {};
  }

 private:
  Result<void> read_exact(std::span<std::uint8_t> out) {
    while (!out.empty()) {
      const auto count = TRY(archive_.read_at(offset_, out));
      if (count == 0) return fail(std::string(kTruncated));
      offset_ += count;
      out = out.subspan(count);
    }
    return {};
  }
  Result<void> skip_padding(std::uint64_t size) {
    const auto rest = (kBlock - size % kBlock) % kBlock;
    if (archive_.size() - offset_ < rest) return fail(std::string(kTruncated));
    offset_ += rest;
    return {};
  }

  const ArchiveFile& archive_;
  std::uint64_t offset_ = 0;
};

// The keys of a pax extended header that change how the next entry is read.
struct PaxOverrides {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
};

Result<void> read_pax(std::string_view records, PaxOverrides& into) {
  while (!records.empty()) {
    const auto space = records.find(' ');
    if (space == std::string_view::npos) return fail(std::string(kDamaged));
    std::size_t length = 0;
    for (const char c : records.substr(0, space)) {
      if (c < '0' || c > '9' || length > records.size()) return fail(std::string(kDamaged));
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length <= space + 1 || length > records.size() || records[length - 1] != '\n') {
      return fail(std::string(kDamaged));
    }
    const auto record = records.substr(space + 1, length - space - 2);
    records.remove_prefix(length);
    const auto equals = record.find('=');
    if (equals == std::string_view::npos) return fail(std::string(kDamaged));
    const auto key = record.substr(0, equals);
    const auto value = record.substr(equals + 1);
    if (key == "path") {
      into.path = std::string(value);
    } else if (key == "size") {
      std::uint64_t size = 0;
      for (const char c : value) {
        if (c < '0' || c > '9' || size > (UINT64_MAX / 10)) return fail(std::string(kDamaged));
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
      }
      into.size = size;
    }
  }
  return {};
}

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

Result<void> write_member(TarReader& reader, const std::filesystem::path& path, std::uint64_t size,
                          mode_t mode) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("cannot create " + path.parent_path().string() + ": " + error.message());
  // Exclusive creation: a member named twice is refused instead of silently overwritten.
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return fail("cannot create " + path.string() + ": " + errno_text(errno));
  TRY_VOID(reader.copy_to(file.get(), size));
  if (::fchmod(file.get(), (mode & kPermissionBits) | S_IRUSR | S_IWUSR) != 0) {
    return fail("cannot set the mode of " + path.string() + ": " + errno_text(errno));
  }
  return {};
}

// --- installation ----------------------------------------------------------------------------

Result<std::filesystem::path> make_sibling_directory(const std::filesystem::path& directory,
                                                     std::string_view infix) {
  auto pattern = (directory.parent_path() /
                  ("." + directory.filename().string() + std::string(infix) + "XXXXXX"))
                     .string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail("cannot create a directory beside " + directory.string() + ": " +
                errno_text(errno));
  }
  return std::filesystem::path(pattern);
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

void sync_directory(const std::filesystem::path& path) {
  Descriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) (void)::fsync(dir.get());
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
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // File systems without unnamed files: a named one, unlinked at once.
    auto pattern = (dir / "tavlo-update-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a temporary file for the update: " + errno_text(errno));
    ::unlink(pattern.c_str());
  }
  return ArchiveFile(fd);
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> ArchiveFile::append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto count = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail("cannot store the update download: " + errno_text(errno));
    size_ += static_cast<std::uint64_t>(count);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

Result<std::size_t> ArchiveFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  while (true) {
    const auto count = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail("cannot read the update download: " + errno_text(errno));
    return static_cast<std::size_t>(count);
  }
}

// --- extraction and installation -------------------------------------------------------------

Result<void> extract_tar(const ArchiveFile& archive, const std::filesystem::path& into) {
  TarReader reader(archive);
  PaxOverrides pax;
  std::optional<std::string> long_name;
  while (true) {
    const auto block = TRY(reader.header());
    // An archive ends with zero blocks; one that simply stops was cut short.
    if (!block) return fail(std::string(kTruncated));
    if (all_zero(*block)) return {};
    if (!checksum_holds(*block)) return fail(std::string(kDamaged));
    const char type = static_cast<char>((*block)[156]);
    auto size = field_number(*block, 124, 12);
    const auto mode = field_number(*block, 100, 8);
    if (!size || !mode) return fail(std::string(kDamaged));
    std::string name = field_text(*block, 0, 100);
    if (field_text(*block, 257, 5) == "ustar") {
      if (auto prefix = field_text(*block, 345, 155); !prefix.empty()) name = prefix + "/" + name;
    }
    switch (type) {
      case 'x':
        TRY_VOID(read_pax(TRY(reader.text(*size)), pax));
        continue;
      case 'L': {
        auto text = TRY(reader.text(*size));
        long_name = text.substr(0, text.find('\0'));
        continue;
      }
      case 'g':
      case 'K':
        TRY_VOID(reader.skip(*size));
        continue;
      default:
        break;
    }
    if (long_name) name = *std::exchange(long_name, std::nullopt);
    if (pax.path) name = *pax.path;
    if (pax.size) size = *pax.size;
    pax = {};
    const auto relative = TRY(relative_member(name));
    const auto member_mode = static_cast<mode_t>(*mode);
    if (type == '5') {
      if (!relative.empty()) TRY_VOID(make_directory(into / relative, member_mode));
      TRY_VOID(reader.skip(*size));
    } else if (type == '0' || type == '\0' || type == '7') {
      if (relative.empty()) return fail(std::string(kDamaged));
      TRY_VOID(write_member(reader, into / relative, *size, member_mode));
    } else {
      return fail("the update archive holds an entry that is not a file or directory: " + name);
    }
  }
}

Result<void> install_program_archive(const ArchiveFile& archive, const InstallTarget& target,
                                     const ArchiveExpectation& expected) {
  const auto directory = normal_directory(target.directory);
  const auto installed = read_release_record(directory);
  if (!installed || installed->identifier != expected.identifier) {
    return fail("the program in " + directory.string() +
                " was not installed in a way that lets it update itself");
  }
  if (compare_versions(expected.version, expected.running) <= 0 ||
      compare_versions(expected.version, installed->version) <= 0) {
    return fail("the update is not newer than the installed version " + installed->version_text);
  }

  const auto staged = TRY(make_sibling_directory(directory, kStagingInfix));
  TreeRemover remove(staged);
  struct stat current {};
  if (::stat(directory.c_str(), &current) == 0) {
    (void)::chmod(staged.c_str(), (current.st_mode & kPermissionBits) | S_IRWXU);
  }
  TRY_VOID(extract_tar(archive, staged));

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
    Descriptor staged_dir(::open(staged.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (staged_dir.valid()) (void)::syncfs(staged_dir.get());
  }
  const auto previous = TRY(swap_in(staged, directory));
  remove.reset(previous);
  sync_directory(directory.parent_path());
  return {};
}

}  // namespace tavlo::framework
