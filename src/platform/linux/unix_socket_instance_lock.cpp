/*
 * Keeps one instance per lock name and lets a later start hand its data to the running one. The
 * first process takes a file lock in `acquire` and then opens a Unix socket in `listen`, which a
 * thread of its own serves; a process that finds the lock held uses `send` instead. Both ends
 * check that the other runs under the same user before any data is exchanged. `listen` needs the
 * lock, and the destructor stops the thread and removes the socket while the lock is still held.
 */
#include "platform/linux/unix_socket_instance_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "framework/system_error.hpp"
#include "platform/linux/instance_path_trust.hpp"

namespace tavlo::platform {
namespace {

using Clock = std::chrono::steady_clock;
using framework::errno_text;
using framework::FileDescriptor;

// A frame: the data id and the data length as little-endian 32-bit words, then the data. The
// listener answers one byte once the message was handled.
constexpr std::size_t kHeaderBytes = 8;
constexpr char kHandledReply = 1;
// Connections are served one at a time; others wait in this queue meanwhile.
constexpr int kBacklog = 8;

// Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void put_u32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8U * i)) & 0xFFU);
}

std::uint32_t get_u32(const char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    // The step through `unsigned char` matters where `char` is signed: a byte 0x80 would otherwise
    // widen to 0xFFFFFF80 and set all the higher bits.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8U * i);
  }
  return value;
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminator needs a place too: `sun_path` has 108 bytes on Linux, so a path of 107 bytes
  // fits and one of 108 is refused rather than cut short to a different path.
  if (text.size() >= sizeof(address.sun_path)) {
    return fail("the hand-off socket path is too long: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Clamped at 0 because `poll` takes a negative timeout as waiting without end. Fractions are cut
// off, so 2.7 ms left gives 2 and 0.9 ms gives 0, a check without waiting.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads exactly `size` bytes before `deadline`; gives up early when `wake` becomes readable.
bool read_fully(int fd, char* out, std::size_t size, Clock::time_point deadline, int wake) {
  std::size_t got = 0;
  while (got < size) {
    std::array<pollfd, 2> fds{pollfd{fd, POLLIN, 0}, pollfd{wake, POLLIN, 0}};
    // With no wake descriptor (-1) only the first entry is polled. The time left is worked out
    // anew each round, so a peer sending byte by byte cannot stretch the deadline. A `size` of 0
    // skips the loop and succeeds.
    const int ready = poll(fds.data(), wake >= 0 ? 2 : 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // The wake signal wins even if data is ready too. It is only polled, not read, so the byte
    // stays in the pipe and `serve` sees it as well.
    if (ready <= 0 || (wake >= 0 && (fds[1].revents & POLLIN) != 0)) return false;
    const ssize_t n = recv(fd, out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means that the peer closed before all bytes came.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_fully(int fd, const char* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    // `MSG_NOSIGNAL` turns a closed peer into an error return; without it SIGPIPE could end the
    // process. A short send continues from where it stopped.
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// `lstat` describes a link itself, not its target, so a link in place of the directory shows up in
// the mode.
Result<PathFacts> facts_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return fail("cannot inspect " + path.string() + ": " + errno_text(errno));
  }
  return PathFacts{info.st_uid, info.st_mode};
}

// A directory of this user's alone, made if missing; another user's or a link there is refused.
Result<void> private_directory(const std::filesystem::path& dir) {
  // Makes the last level only; the runtime directory above it comes from `acquire`. An existing
  // entry is no error yet, as the checks below decide on it.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create " + dir.string() + ": " + errno_text(errno));
  }
  const auto facts = TRY(facts_of(dir));
  const auto openness =
      TRY(check_instance_path(dir.string(), facts, geteuid(), InstancePath::SocketDirectory));
  // Reached only after the check accepted the owner and type, so the mode is tightened on a
  // directory that passed it.
  if (openness != Openness::Private && chmod(dir.c_str(), 0700) != 0) {
    return fail("cannot protect " + dir.string() + ": " + errno_text(errno));
  }
  return {};
}

}  // namespace

UnixSocketInstanceLock::UnixSocketInstanceLock(std::filesystem::path runtime_dir)
    : runtime_dir_(std::move(runtime_dir)) {}

UnixSocketInstanceLock::~UnixSocketInstanceLock() {
  // The thread exists only after a complete `listen`, so the wake pipe is open here. One byte ends
  // both the idle wait in `serve` and a read in progress; a receiver that is already running is
  // waited for.
  if (thread_.joinable()) {
    const char stop = 0;
    (void)!::write(wake_write_.get(), &stop, 1);
    thread_.join();
  }
  // Removed while the lock is still held, so it can never be a newer first process's socket.
  if (!bound_path_.empty()) ::unlink(bound_path_.c_str());
}

std::filesystem::path UnixSocketInstanceLock::socket_path(
    const framework::HandOffEndpoint& endpoint) const {
  return runtime_dir_ / endpoint.class_name / endpoint.title;
}

// Does not wait: a lock held by someone else is an outcome, not an error. The lock belongs to the
// open file, so a second call for the same name in this process also gets `HeldElsewhere`.
Result<framework::LockOutcome> UnixSocketInstanceLock::acquire(std::string_view name) {
  std::error_code error;
  // The error is not looked at here because a missing directory makes the `open` below fail with
  // its own message.
  std::filesystem::create_directories(runtime_dir_, error);
  const auto path = runtime_dir_ / std::string(name);
  // `O_NOFOLLOW` refuses a link as the last path component, `O_NONBLOCK` keeps a pipe put there
  // from stalling the start, and `O_CLOEXEC` keeps started programs from inheriting the descriptor
  // and with it the lock.
  FileDescriptor file(::open(
      path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
  if (!file) {
    if (errno == ELOOP) return fail(path.string() + " is a symbolic link");
    return fail("cannot open " + path.string() + ": " + errno_text(errno));
  }
  // Another user's file says nothing about this user's instances: whoever holds its lock, a
  // start must not hand over because of it.
  struct stat info {};
  // Asked of the descriptor rather than the path, so the facts are those of the very file that
  // gets locked.
  if (::fstat(file.get(), &info) != 0) {
    return fail("cannot inspect " + path.string() + ": " + errno_text(errno));
  }
  const auto openness = TRY(check_instance_path(path.string(), {info.st_uid, info.st_mode},
                                                geteuid(), InstancePath::LockFile));
  // Anyone who may open it may hold its lock.
  if (openness != Openness::Private && ::fchmod(file.get(), 0600) != 0) {
    return fail("cannot protect " + path.string() + ": " + errno_text(errno));
  }
  while (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return framework::LockOutcome::HeldElsewhere;
    return fail("cannot lock " + path.string() + ": " + errno_text(errno));
  }
  // Keeping the descriptor keeps the lock. On the other returns `file` closes and `lock_file_` is
  // left as it was, which is what `listen` tests.
  lock_file_ = std::move(file);
  return framework::LockOutcome::Acquired;
}

Result<void> UnixSocketInstanceLock::listen(const framework::HandOffEndpoint& endpoint,
                                            framework::HandOffReceiver receiver) {
  if (!lock_file_) return fail("the hand-off endpoint belongs to the lock's holder");
  if (thread_.joinable()) return fail("the hand-off endpoint is already open");
  TRY_VOID(private_directory(runtime_dir_ / endpoint.class_name));
  const auto path = socket_path(endpoint);
  const auto address = TRY(socket_address(path));
  // Whatever is there was left by an earlier holder of the lock, which is gone.
  ::unlink(path.c_str());
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return fail("cannot create the hand-off socket: " + errno_text(errno));
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail("cannot bind " + path.string() + ": " + errno_text(errno));
  }
  // Recorded right after the bind, so the destructor removes the socket even if a later step here
  // fails.
  bound_path_ = path;
  if (::listen(listener.get(), kBacklog) != 0) {
    return fail("cannot listen on " + path.string() + ": " + errno_text(errno));
  }
  std::array<int, 2> wake{-1, -1};
  if (::pipe2(wake.data(), O_CLOEXEC) != 0) {
    return fail("cannot create the hand-off wake pipe: " + errno_text(errno));
  }
  wake_read_.reset(wake[0]);
  wake_write_.reset(wake[1]);
  listener_ = std::move(listener);
  receiver_ = std::move(receiver);
  // Started last, since `serve` uses the listener, the wake pipe and the receiver without a lock.
  thread_ = std::thread([this] { serve(); });
  return {};
}

void UnixSocketInstanceLock::serve() {
  while (true) {
    std::array<pollfd, 2> fds{pollfd{listener_.get(), POLLIN, 0},
                              pollfd{wake_read_.get(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listener, so shutdown takes precedence over a waiting connection.
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) serve_one(connection.get());
  }
}

// Handles one message per connection. Any early return closes the connection without a reply,
// which the sender's side reports as `NoEndpoint`.
void UnixSocketInstanceLock::serve_one(int connection) {
  // Only this user's own processes may hand over.
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
      peer.uid != geteuid()) {
    return;
  }
  // One deadline covers header and data together, which bounds how long a silent peer can hold up
  // the next connection.
  const auto deadline = Clock::now() + kHandOffReadTimeout;
  std::array<char, kHeaderBytes> header{};
  if (!read_fully(connection, header.data(), header.size(), deadline, wake_read_.get())) return;
  const std::uint32_t data_id = get_u32(header.data());
  const std::uint32_t size = get_u32(header.data() + 4);
  // Checked before the buffer is allocated, since the 32-bit length field could ask for nearly 4
  // GiB.
  if (size > kMaxHandOffBytes) return;
  std::string data(size, '\0');
  if (!read_fully(connection, data.data(), data.size(), deadline, wake_read_.get())) return;
  // Runs on the serving thread, and the reply follows only once it returns. If that takes longer
  // than `kHandOffReplyTimeout`, the sender has already counted the message as delivered.
  if (receiver_) receiver_(data_id, std::move(data));
  (void)write_fully(connection, &kHandledReply, 1);
}

Result<framework::SendOutcome> UnixSocketInstanceLock::send(
    const framework::HandOffEndpoint& endpoint, std::uint32_t data_id, std::string_view data) {
  if (data.size() > kMaxHandOffBytes) return fail("the hand-off message is too large");
  const auto path = socket_path(endpoint);
  const auto address = TRY(socket_address(path));
  // Only a directory no other user can plant a socket in, and only a listener of this user's,
  // receive the working directory and the arguments.
  const auto dir = path.parent_path();
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) {
    // No directory means that no instance has opened this endpoint, so the caller learns
    // `NoEndpoint` rather than an error.
    if (errno == ENOENT || errno == ENOTDIR) return framework::SendOutcome::NoEndpoint;
    return fail("cannot inspect " + dir.string() + ": " + errno_text(errno));
  }
  const auto openness = TRY(check_instance_path(dir.string(), {info.st_uid, info.st_mode},
                                                geteuid(), InstancePath::SocketDirectory));
  if (openness == Openness::WritableByOthers) {
    return fail(dir.string() + " may be written by other users");
  }
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return fail("cannot create a socket: " + errno_text(errno));
  while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
         0) {
    if (errno == EINTR) continue;
    // A refused connection is a socket file left behind with no listener; the other two mean that
    // it went away after the directory check.
    if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) {
      return framework::SendOutcome::NoEndpoint;
    }
    return fail("cannot reach the running instance: " + errno_text(errno));
  }
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
    return fail("cannot identify the running instance: " + errno_text(errno));
  }
  // On the connecting side the credentials are those of the process that called `listen`. The
  // check has to come before the frame is written.
  TRY_VOID(check_listener(path.string(), peer.uid, geteuid()));
  std::string frame(kHeaderBytes, '\0');
  put_u32(frame.data(), data_id);
  put_u32(frame.data() + 4, static_cast<std::uint32_t>(data.size()));
  frame.append(data);
  if (!write_fully(socket.get(), frame.data(), frame.size())) {
    return framework::SendOutcome::NoEndpoint;
  }
  char reply = 0;
  const auto deadline = Clock::now() + kHandOffReplyTimeout;
  std::array<pollfd, 1> fds{pollfd{socket.get(), POLLIN, 0}};
  int ready = 0;
  // Only an interrupted wait is repeated, with the time that remains. A closed connection counts
  // as readable, so it ends the wait and is told apart by the read below.
  while ((ready = ::poll(fds.data(), fds.size(), remaining_ms(deadline))) < 0 && errno == EINTR) {
  }
  // A running process that is too busy to answer in time still has the message.
  if (ready == 0) return framework::SendOutcome::Delivered;
  if (!read_fully(socket.get(), &reply, 1, deadline, -1) || reply != kHandledReply) {
    // Closed without handling it (the process is ending): nobody takes the hand-off.
    return framework::SendOutcome::NoEndpoint;
  }
  return framework::SendOutcome::Delivered;
}

}  // namespace tavlo::platform
