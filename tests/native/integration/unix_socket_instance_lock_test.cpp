// The Linux single-instance lock and hand-off channel on their own: two lock objects in one
// process stand for two processes (an flock belongs to its open file, not to the process).

#include "platform/linux/unix_socket_instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/process.hpp"

namespace tavlo {
namespace {

using framework::HandOffEndpoint;
using framework::LockOutcome;
using framework::SendOutcome;
using platform::UnixSocketInstanceLock;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Each test works in a directory named from the process id and the test's own name, so test
// processes running side by side do not meet each other's lock files or sockets.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tavlo-lock-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended without TearDown can leave a directory that a later run with the same
    // process id would reuse. A missing directory is no error for remove_all.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  // The first name is a directory under dir_ and the second the socket inside it, so the tests
  // look for dir_/app-sic/app-siw. The lock file app-sim is separate and lies directly in dir_.
  const HandOffEndpoint endpoint_{"app-sic", "app-siw"};
};

// Another user's objects are made by handing ours over, which only root may do.
constexpr uid_t kNobody = 65534;
bool can_act_as_another_user() {
  return geteuid() == 0;
}

// symlink_status looks at the entry itself and not at what a link points to. The mask keeps the
// nine rwx bits, so a result can be compared with plain owner bits.
std::filesystem::perms permissions(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all;
}

// A socket listening at `path`, as a planted endpoint would.
int listening_socket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address and the limit of one byte less than the field keep the path NUL-terminated,
  // so `path` has to fit in that space to be bound under its full name.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor and closes it; -1 means that no listening socket was made.
  return fd;
}

// Whether a connection is waiting on a listening socket.
bool has_pending_connection(int listener) {
  // The zero time-out makes this a look at the present moment. The kernel queues a connection on a
  // listening socket without any accept, so a sender that got through shows up here although no
  // test code accepts it.
  pollfd fd{listener, POLLIN, 0};
  return ::poll(&fd, 1, 0) == 1;
}

TEST_F(InstanceLockTest, SecondHolderFindsTheLockHeldUntilTheFirstLetsGo) {
  // Held by pointer so that reset() can destroy the first lock in the middle of the test while the
  // second object lives on.
  auto first = std::make_unique<UnixSocketInstanceLock>(dir_);
  EXPECT_EQ(first->acquire("app-sim").value(), LockOutcome::Acquired);
  UnixSocketInstanceLock second(dir_);
  EXPECT_EQ(second.acquire("app-sim").value(), LockOutcome::HeldElsewhere);
  EXPECT_FALSE(second.listen(endpoint_, {}).ok()) << "only the holder may open the endpoint";
  first.reset();
  // The same object tries again, so an attempt that ended in HeldElsewhere must leave it able to
  // acquire later.
  EXPECT_EQ(second.acquire("app-sim").value(), LockOutcome::Acquired);
}

TEST_F(InstanceLockTest, HandOffReachesTheHolderAndTheSenderWaitsUntilItIsHandled) {
  UnixSocketInstanceLock holder(dir_);
  ASSERT_EQ(holder.acquire("app-sim").value(), LockOutcome::Acquired);
  // The test thread is blocked in send while the handler runs, so the handler needs another
  // thread. The id and data are plain variables: they are written before this flag is set and read
  // after it is seen as true, which orders the accesses.
  std::atomic<bool> handled{false};
  std::uint32_t got_id = 0;
  std::string got_data;
  ASSERT_TRUE(holder
                  .listen(endpoint_,
                          [&](std::uint32_t id, std::string data) {
                            // The pause exposes a send that returns as soon as the bytes are
                            // written: `handled` would still be false when it is checked.
                            std::this_thread::sleep_for(300ms);
                            got_id = id;
                            got_data = std::move(data);
                            handled = true;
                          })
                  .ok());
  EXPECT_EQ(std::filesystem::status(dir_ / "app-sic").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  UnixSocketInstanceLock starter(dir_);
  ASSERT_EQ(starter.acquire("app-sim").value(), LockOutcome::HeldElsewhere);
  // The s suffix keeps the trailing NUL as part of the string, where a plain literal would end
  // before it. With the non-ASCII letters it checks that the data arrives byte for byte.
  const std::string data = "/home|/usr/bin/app|ёзув\0"s;
  EXPECT_EQ(starter.send(endpoint_, 1542, data).value(), SendOutcome::Delivered);
  EXPECT_TRUE(handled) << "send returned before the message was handled";
  EXPECT_EQ(got_id, 1542U);
  EXPECT_EQ(got_data, data);
}

TEST_F(InstanceLockTest, NoEndpointWhenNothingListensOrTheSocketIsStale) {
  UnixSocketInstanceLock starter(dir_);
  // No holder has opened an endpoint yet. That is an ordinary outcome carried in value(), not an
  // error.
  EXPECT_EQ(starter.send(endpoint_, 1542, "x").value(), SendOutcome::NoEndpoint);

  // A socket file left by a killed holder: nobody accepts on it.
  std::filesystem::create_directories(dir_ / "app-sic");
  // Set explicitly, since the umask would otherwise decide the mode and the directory itself might
  // be refused before the socket is tried.
  std::filesystem::permissions(dir_ / "app-sic", std::filesystem::perms::owner_all);
  const auto stale = dir_ / "app-sic" / "app-siw";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
  // bind creates the socket file and closing the descriptor does not remove it. As listen was
  // never called, a connection to it is refused.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_EQ(starter.send(endpoint_, 1542, "x").value(), SendOutcome::NoEndpoint);

  // The next holder replaces it.
  UnixSocketInstanceLock holder(dir_);
  ASSERT_EQ(holder.acquire("app-sim").value(), LockOutcome::Acquired);
  std::atomic<int> received{0};
  // Binding to a path that already exists fails, so the holder has to clear the stale file before
  // it can listen there.
  ASSERT_TRUE(holder.listen(endpoint_, [&](std::uint32_t, std::string) { ++received; }).ok());
  EXPECT_EQ(starter.send(endpoint_, 1542, "x").value(), SendOutcome::Delivered);
  EXPECT_EQ(received, 1);
}

TEST_F(InstanceLockTest, EndpointGoesAwayWithItsHolder) {
  {
    UnixSocketInstanceLock holder(dir_);
    ASSERT_EQ(holder.acquire("app-sim").value(), LockOutcome::Acquired);
    ASSERT_TRUE(holder.listen(endpoint_, [](std::uint32_t, std::string) {}).ok());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "app-sic" / "app-siw"));
  }
  // Closing a Unix socket leaves its file behind, so this holds only if the holder's end also
  // removes the name.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "app-sic" / "app-siw"));
  UnixSocketInstanceLock starter(dir_);
  EXPECT_EQ(starter.acquire("app-sim").value(), LockOutcome::Acquired);
}

// A lock file another user planted (and holds) made every start of ours hand over to that user's
// listener and end.
TEST_F(InstanceLockTest, AForeignLockFileIsRefusedWhoeverHoldsIt) {
  if (!can_act_as_another_user()) GTEST_SKIP() << "needs root to plant another user's file";
  std::filesystem::create_directories(dir_);
  const auto path = dir_ / "app-sim";
  const int planted = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(planted, 0);
  ASSERT_EQ(::fchown(planted, kNobody, kNobody), 0);
  // With the file unlocked, a check of the flock alone would give Acquired; with it locked,
  // HeldElsewhere, which leads to a hand-off. Ownership must turn both into an error. The lock
  // taken in the second pass lasts until `planted` is closed.
  for (const bool held : {false, true}) {
    if (held) {
      ASSERT_EQ(flock(planted, LOCK_EX | LOCK_NB), 0);
    }
    UnixSocketInstanceLock lock(dir_);
    const auto outcome = lock.acquire("app-sim");
    ASSERT_FALSE(outcome.ok()) << "held " << held;
    EXPECT_EQ(outcome.error(), path.string() + " belongs to another user (uid 65534)");
    EXPECT_FALSE(lock.listen(endpoint_, {}).ok());
  }
  ::close(planted);
}

TEST_F(InstanceLockTest, ASymlinkedLockFileIsRefusedAndItsTargetNeverMade) {
  std::filesystem::create_directories(dir_);
  // The link's target does not exist, so an open that followed the link with O_CREAT would create
  // it. The last check looks for that trace.
  std::filesystem::create_symlink(dir_ / "elsewhere", dir_ / "app-sim");
  UnixSocketInstanceLock lock(dir_);
  const auto outcome = lock.acquire("app-sim");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), (dir_ / "app-sim").string() + " is a symbolic link");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere"));
}

TEST_F(InstanceLockTest, OurOwnLockFileOpenToOthersIsClosedToThemBeforeItIsUsed) {
  std::filesystem::create_directories(dir_);
  const auto path = dir_ / "app-sim";
  ::close(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  // The umask trims the mode given to open but not the one given to chmod: with umask 022, 0666
  // would come out as 0644.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  UnixSocketInstanceLock lock(dir_);
  EXPECT_EQ(lock.acquire("app-sim").value(), LockOutcome::Acquired);
  EXPECT_EQ(permissions(path),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A socket directory another user planted received the second start's working directory and
// arguments.
TEST_F(InstanceLockTest, AForeignSocketDirectoryIsNeitherListenedInNorSentTo) {
  if (!can_act_as_another_user()) GTEST_SKIP() << "needs root to plant another user's directory";
  const auto planted = dir_ / "app-sic";
  std::filesystem::create_directories(planted);
  const int listener = listening_socket(planted / "app-siw");
  ASSERT_GE(listener, 0);
  // Ownership changes only after the socket is bound, and only for the directory. The socket file
  // and the listener still belong to the test's user, so the refusal has to come from the
  // directory.
  ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
  const auto refusal = planted.string() + " belongs to another user (uid 65534)";

  UnixSocketInstanceLock holder(dir_);
  // The lock file lies in dir_, which is still ours, so taking the lock succeeds and only the
  // endpoint is refused.
  ASSERT_EQ(holder.acquire("app-sim").value(), LockOutcome::Acquired);
  const auto listening = holder.listen(endpoint_, [](std::uint32_t, std::string) {});
  ASSERT_FALSE(listening.ok());
  EXPECT_EQ(listening.error(), refusal);

  UnixSocketInstanceLock starter(dir_);
  ASSERT_EQ(starter.acquire("app-sim").value(), LockOutcome::HeldElsewhere);
  const auto sent = starter.send(endpoint_, 1542, "/home|/usr/bin/app\0"s);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), refusal);
  EXPECT_FALSE(has_pending_connection(listener)) << "the planted listener was reached";
  ::close(listener);
}

TEST_F(InstanceLockTest, ASocketDirectoryOthersMayWriteToIsNotSentTo) {
  const auto dir = dir_ / "app-sic";
  std::filesystem::create_directories(dir);
  const int listener = listening_socket(dir / "app-siw");
  ASSERT_GE(listener, 0);
  // The directory still belongs to the test's user, so an ownership check alone would let it pass;
  // the mode is what must stop the send. No root is needed here.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  UnixSocketInstanceLock starter(dir_);
  const auto sent = starter.send(endpoint_, 1542, "x");
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), dir.string() + " may be written by other users");
  EXPECT_FALSE(has_pending_connection(listener));
  ::close(listener);
}

// Whatever the directory says, the process at the other end must be this user's: a listener that
// runs as another user gets nothing.
TEST_F(InstanceLockTest, AListenerOfAnotherUserNeverReceivesTheHandOff) {
  if (!can_act_as_another_user()) GTEST_SKIP() << "needs root to listen as another user";
  const auto dir = dir_ / "app-sic";
  std::filesystem::create_directories(dir);
  // Owner and mode are both acceptable, so the send gets past the directory checks and depends on
  // who is listening.
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  const auto path = dir / "app-siw";
  // The child writes one byte to `ready` once it listens, and one to `report` saying whether any
  // hand-off bytes reached it.
  std::array<int, 2> ready{};
  std::array<int, 2> report{};
  ASSERT_EQ(::pipe2(ready.data(), O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(report.data(), O_CLOEXEC), 0);
  // The child leaves through _exit on every path, so it never returns into the test framework or
  // runs TearDown on the directory it shares with the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Bound here, then listening as nobody: the credentials a connection sees are the listener's.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // The order matters. bind comes first because the 0700 directory shuts the other user out; the
    // group changes before the user because that right goes with root; listen comes last because
    // Linux records the listener's credentials at that call.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::listen(fd, 4) != 0) {
      ::_exit(2);
    }
    const char go = 1;
    (void)!::write(ready[1], &go, 1);
    pollfd waiting{fd, POLLIN, 0};
    // The limit of 30 seconds keeps the child from waiting forever if nobody connects. Its exit
    // status 3 then fails the check at the end of the test.
    if (::poll(&waiting, 1, 30000) != 1) ::_exit(3);
    const int connection = ::accept(fd, nullptr, nullptr);
    char buffer[64];
    // A sender that closes without writing makes read return 0, which is reported as nothing
    // received.
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    const char received = got > 0 ? 1 : 0;
    (void)!::write(report[1], &received, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(report[1]);
  // The parent has closed its own write ends, so if the child dies early this read returns 0
  // instead of blocking.
  char go = 0;
  ASSERT_EQ(::read(ready[0], &go, 1), 1) << "the other user's listener did not start";

  UnixSocketInstanceLock starter(dir_);
  const auto sent = starter.send(endpoint_, 1542, "/home/victim|/usr/bin/app|secret\0"s);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(),
            "the process listening on " + path.string() + " belongs to another user (uid 65534)");
  // Starts at 1 so that a failed read cannot pass for a report that nothing arrived.
  char received = 1;
  EXPECT_EQ(::read(report[0], &received, 1), 1);
  EXPECT_EQ(received, 0) << "the other user's listener read the hand-off";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(ready[0]);
  ::close(report[0]);
}

TEST_F(InstanceLockTest, OversizedMessageIsRefusedBeforeItIsSent) {
  UnixSocketInstanceLock starter(dir_);
  // One byte over the limit. Nothing listens here, and a send of normal size would give
  // NoEndpoint, which counts as ok; an error therefore shows that the size is checked first.
  const std::string huge(platform::kMaxHandOffBytes + 1, 'x');
  EXPECT_FALSE(starter.send(endpoint_, 1542, huge).ok());
}

}  // namespace
}  // namespace tavlo
