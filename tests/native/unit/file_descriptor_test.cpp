// The one owner of file descriptors: every descriptor it held is closed exactly once.

#include "framework/file_descriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace tavlo {
namespace {

using framework::FileDescriptor;

// F_GETFD only reads the descriptor's flags, so asking changes nothing, and it fails once the
// number is closed. The kernel reuses freed numbers, so a check must come before anything else is
// opened.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

std::array<int, 2> open_pipe() {
  // If pipe2 fails, the expectation records it but does not return, and the caller goes on with -1
  // for both ends.
  std::array<int, 2> ends{-1, -1};
  EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
  return ends;
}

TEST(FileDescriptorTest, ClosesWhatItOwnsWhenItGoes) {
  const auto [read_end, write_end] = open_pipe();
  {
    FileDescriptor owner(read_end);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.get(), read_end);
  }
  EXPECT_FALSE(is_open(read_end));
  ::close(write_end);
}

TEST(FileDescriptorTest, MovingHandsOverOwnershipAndResetClosesTheOldOne) {
  const auto [read_end, write_end] = open_pipe();
  FileDescriptor first(read_end);
  FileDescriptor second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(second.get(), read_end);

  FileDescriptor third(write_end);
  // The target already owns write_end, so the assignment must close that one while read_end
  // changes hands still open.
  third = std::move(second);
  EXPECT_FALSE(is_open(write_end));
  EXPECT_TRUE(is_open(read_end));

  third.reset();
  EXPECT_FALSE(third);
  EXPECT_FALSE(is_open(read_end));
}

TEST(FileDescriptorTest, ReleaseGivesUpOwnershipWithoutClosing) {
  const auto [read_end, write_end] = open_pipe();
  {
    FileDescriptor owner(read_end);
    EXPECT_EQ(owner.release(), read_end);
    EXPECT_FALSE(owner);
  }
  // Checked after the owner's destructor has run: released, it had nothing left to close, so the
  // test closes both ends itself.
  EXPECT_TRUE(is_open(read_end));
  ::close(read_end);
  ::close(write_end);
}

}  // namespace
}  // namespace tavlo
