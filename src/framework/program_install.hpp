#pragma once

// Installing a verified program archive on a system without an installer: the program lives in
// an installation directory of its own, marked by its release record; an update is a tar of that
// whole directory, extracted next to it and swapped in with one rename, so a failure at any step
// leaves the installed program as it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "framework/config.hpp"
#include "framework/file_descriptor.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// The release record at the root of an installation directory (and of every program archive):
// {"identifier": the application identifier, "version": the program's version}. A directory
// without one is not an installation the program may replace (a build tree, a system package).
inline constexpr std::string_view kReleaseRecordFile = "release.json";

struct ReleaseRecord {
  std::string identifier;
  std::string version_text;
  SemanticVersion version;
};

[[nodiscard]] Result<ReleaseRecord> read_release_record(const std::filesystem::path& directory);

struct InstallTarget {
  std::filesystem::path directory;  // the installation directory
  std::string program;              // the program file's name inside it
};

// The installation of the program file at `program_path`: its directory and name.
[[nodiscard]] InstallTarget install_target_of(const std::filesystem::path& program_path);

// What the archive must be.
struct ArchiveExpectation {
  std::string identifier;
  SemanticVersion version;  // the version the update announced; the archive must carry it
  SemanticVersion running;  // the archive must be newer than this and than the installed one
};

// A download kept in an unnamed temporary file: it vanishes with the object, whatever happens.
class ArchiveFile {
 public:
  [[nodiscard]] static Result<ArchiveFile> create();

  [[nodiscard]] Result<void> append(std::span<const std::uint8_t> bytes);
  // Reads up to `out.size()` bytes at `offset`; the count read (0 at the end).
  [[nodiscard]] Result<std::size_t> read_at(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const;
  [[nodiscard]] std::uint64_t size() const { return size_; }

 private:
  explicit ArchiveFile(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
  std::uint64_t size_ = 0;
};

// Extracts a tar (ustar, with pax and GNU long names) into the existing directory `into`. Only
// regular files and directories under relative paths are accepted; links, devices, absolute paths
// and ".." are refused, and set-id, sticky and others' write bits are dropped.
[[nodiscard]] Result<void> extract_tar(const ArchiveFile& archive,
                                       const std::filesystem::path& into);

// Extracts `archive` next to the installation, checks its release record and program file, and
// swaps it in atomically; the previous installation is then removed.
[[nodiscard]] Result<void> install_program_archive(const ArchiveFile& archive,
                                                   const InstallTarget& target,
                                                   const ArchiveExpectation& expected);

// Removes what an update left beside the installation when the program was stopped before it
// was done (its staged tree, or the installation it had swapped out): directories of this user
// named as the installation names them, next to an installation with its release record. The
// trees of an install still at work in another process are kept, as write_file_atomically's
// temporaries are (left_behind). Nothing else is touched; what cannot be removed stays for a later
// start.
void remove_interrupted_updates(const InstallTarget& target);

}  // namespace tavlo::framework
