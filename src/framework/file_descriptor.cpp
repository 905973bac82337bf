/*
 * Swaps the owned descriptor, closing any non-negative one held before.
 */
#include "framework/file_descriptor.hpp"

#include <unistd.h>

namespace tavlo::framework {

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace tavlo::framework
