#pragma once

// Where the application keeps its files: the XDG data directory of its identifier.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

// The web engine's own directory inside the data directory (local storage, IndexedDB): the engine
// alone writes there.
inline constexpr std::string_view kWebEngineDataDir = "webview";

// The temporary file of an atomic write is named "<file>" + this + "<writer's pid>-XXXXXX", so a
// later start can tell a crashed writer's leftover from a write in progress.
inline constexpr std::string_view kTemporaryInfix = ".tmp-";
// A temporary this old is stale even when its writer's pid is running again: writes take
// milliseconds (an update's unpacking minutes), and a pid can be reused by another program.
inline constexpr std::chrono::hours kStaleTemporaryAge{24};

// $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier>.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(std::string_view identifier);

// Writes through a temporary file in the same directory and renames it into place, so a crash
// never leaves a half-written file, then syncs the directory, so a power loss after the answer
// cannot lose the rename. Creates the directory when missing. When only that last sync fails, the
// failure's text says the file is written.
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& path,
                                                 std::string_view content);

// Puts the directory's entries (a file renamed into it, or out of it) on disk.
[[nodiscard]] Result<void> sync_directory(const std::filesystem::path& path);

[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

// What a writer leaves beside its target while at work is marked with its pid: the name ends in
// "<writer's pid>-XXXXXX". The writer's pid in such a tail; nullopt for any other tail.
[[nodiscard]] std::optional<pid_t> writer_of_marked_tail(std::string_view tail);

// Whether what a writer marked with its pid was left behind: the writer no longer runs, or it is
// older than kStaleTemporaryAge. A writer at work keeps it alive for every other process.
[[nodiscard]] bool left_behind(const std::filesystem::directory_entry& entry, pid_t writer);

// Makes the directory `parent`/`prefix` + "<this process's pid>-XXXXXX", readable by this user
// only, so a later start can tell it from one a process still at work holds.
[[nodiscard]] Result<std::filesystem::path> make_marked_directory(
    const std::filesystem::path& parent, std::string_view prefix);

// Removes what processes left behind in `parent` of the directories made by
// make_marked_directory with `prefix`: those of this user whose writer is left_behind, and those
// of builds that named them `prefix` + "XXXXXX" without the pid. Nothing else is touched (no link,
// no file, no other name); what cannot be removed stays for a later start.
void remove_left_directories(const std::filesystem::path& parent, std::string_view prefix);

// The pid of the writer when `file_name` is a temporary of write_file_atomically; nullopt for
// every other name.
[[nodiscard]] std::optional<pid_t> temporary_writer(std::string_view file_name);

// Removes the temporaries that writers killed mid-write left in `data_dir` and below: those whose
// writer is no longer running, and any older than kStaleTemporaryAge. Only regular files of the
// temporary pattern are touched; links are not followed and the web engine's directory is not
// entered. Returns how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& data_dir);

}  // namespace tavlo::framework
