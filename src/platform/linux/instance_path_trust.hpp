#pragma once

// What the single-instance lock may trust in the runtime directory: the lock file and the
// hand-off socket's directory must be of the expected type, no symbolic link, and this user's own.
// Another user who plants them must neither receive a second start's arguments nor make it end.
// Pure over what lstat/fstat report, so the rules are tested without another user at hand.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::platform {

enum class InstancePath { LockFile, SocketDirectory };

// How far an object of this user's is open to others.
enum class Openness {
  Private,           // no permission for group or others
  OpenToOthers,      // group or others may read or enter it, not change it
  WritableByOthers,  // group or others may change it (or, for a directory, plant files in it)
};

struct PathFacts {
  uid_t owner = 0;
  mode_t mode = 0;  // the type and permission bits
};

// This user's own object of the expected type, and how open it is; otherwise why it is refused.
[[nodiscard]] inline Result<Openness> check_instance_path(std::string_view path,
                                                          const PathFacts& facts, uid_t me,
                                                          InstancePath kind) {
  const std::string where(path);
  if (S_ISLNK(facts.mode)) return fail(where + " is a symbolic link");
  if (kind == InstancePath::SocketDirectory && !S_ISDIR(facts.mode)) {
    return fail(where + " is not a directory");
  }
  if (kind == InstancePath::LockFile && !S_ISREG(facts.mode)) {
    return fail(where + " is not a regular file");
  }
  if (facts.owner != me) {
    return fail(where + " belongs to another user (uid " + std::to_string(facts.owner) + ")");
  }
  if ((facts.mode & (S_IWGRP | S_IWOTH)) != 0) return Openness::WritableByOthers;
  if ((facts.mode & (S_IRWXG | S_IRWXO)) != 0) return Openness::OpenToOthers;
  return Openness::Private;
}

// The listener a second start reached must run as this user.
[[nodiscard]] inline Result<void> check_listener(std::string_view path, uid_t peer, uid_t me) {
  if (peer == me) return {};
  return fail("the process listening on " + std::string(path) + " belongs to another user (uid " +
              std::to_string(peer) + ")");
}

}  // namespace tavlo::platform
