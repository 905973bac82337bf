// The Linux single-instance lock and hand-off channel on their own: two lock objects in one
// process stand for two processes (an flock belongs to its open file, not to the process).

#include "platform/linux/unix_socket_instance_lock.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tavlo-lock-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  const HandOffEndpoint endpoint_{"app-sic", "app-siw"};
};

TEST_F(InstanceLockTest, SecondHolderFindsTheLockHeldUntilTheFirstLetsGo) {
  auto first = std::make_unique<UnixSocketInstanceLock>(dir_);
  EXPECT_EQ(first->acquire("app-sim").value(), LockOutcome::Acquired);
  UnixSocketInstanceLock second(dir_);
  EXPECT_EQ(second.acquire("app-sim").value(), LockOutcome::HeldElsewhere);
  EXPECT_FALSE(second.listen(endpoint_, {}).ok()) << "only the holder may open the endpoint";
  first.reset();
  EXPECT_EQ(second.acquire("app-sim").value(), LockOutcome::Acquired);
}

TEST_F(InstanceLockTest, HandOffReachesTheHolderAndTheSenderWaitsUntilItIsHandled) {
  UnixSocketInstanceLock holder(dir_);
  ASSERT_EQ(holder.acquire("app-sim").value(), LockOutcome::Acquired);
  std::atomic<bool> handled{false};
  std::uint32_t got_id = 0;
  std::string got_data;
  ASSERT_TRUE(holder
                  .listen(endpoint_,
                          [&](std::uint32_t id, std::string data) {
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
  const std::string data = "/home|/usr/bin/app|ёзув\0"s;
  EXPECT_EQ(starter.send(endpoint_, 1542, data).value(), SendOutcome::Delivered);
  EXPECT_TRUE(handled) << "send returned before the message was handled";
  EXPECT_EQ(got_id, 1542U);
  EXPECT_EQ(got_data, data);
}

TEST_F(InstanceLockTest, NoEndpointWhenNothingListensOrTheSocketIsStale) {
  UnixSocketInstanceLock starter(dir_);
  EXPECT_EQ(starter.send(endpoint_, 1542, "x").value(), SendOutcome::NoEndpoint);

  // A socket file left by a killed holder: nobody accepts on it.
  std::filesystem::create_directories(dir_ / "app-sic");
  const auto stale = dir_ / "app-sic" / "app-siw";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_EQ(starter.send(endpoint_, 1542, "x").value(), SendOutcome::NoEndpoint);

  // The next holder replaces it.
  UnixSocketInstanceLock holder(dir_);
  ASSERT_EQ(holder.acquire("app-sim").value(), LockOutcome::Acquired);
  std::atomic<int> received{0};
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
  EXPECT_FALSE(std::filesystem::exists(dir_ / "app-sic" / "app-siw"));
  UnixSocketInstanceLock starter(dir_);
  EXPECT_EQ(starter.acquire("app-sim").value(), LockOutcome::Acquired);
}

TEST_F(InstanceLockTest, OversizedMessageIsRefusedBeforeItIsSent) {
  UnixSocketInstanceLock starter(dir_);
  const std::string huge(platform::kMaxHandOffBytes + 1, 'x');
  EXPECT_FALSE(starter.send(endpoint_, 1542, huge).ok());
}

}  // namespace
}  // namespace tavlo
