// The real program living in the notification area: closing main hides it while a host shows the
// icon (and ends the program when none does), a second start brings it back and ends with code 0,
// the lock survives crashes, and the tray item answers a host.

#include <fcntl.h>
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/gobject_ptr.hpp"
#include "support/fake_status_notifier_watcher.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"
#include "support/x11_close.hpp"

namespace tavlo {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::FakeStatusNotifierWatcher;
using testing::shell_output;

constexpr const char* kIdentifier = "uz.tavlo.desktop";

std::vector<std::string> lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) found.push_back(line);
  }
  return found;
}

// The visible top-level windows titled exactly "Tavlo".
std::vector<std::string> visible_tavlo_windows() {
  return lines(shell_output("xdotool search --onlyvisible --name '^Tavlo$' 2>/dev/null"));
}

std::filesystem::path runtime_dir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return dir != nullptr ? dir : "/tmp";
}

std::filesystem::path hand_off_socket() {
  return runtime_dir() / (std::string(kIdentifier) + "-sic") / (std::string(kIdentifier) + "-siw");
}

struct MenuEntry {
  int id;
  std::string label;
  bool enabled;
};

std::vector<MenuEntry> menu_entries(const FakeStatusNotifierWatcher& host) {
  std::vector<MenuEntry> entries;
  const char* no_properties[] = {nullptr};
  const auto reply = host.call_item("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                    g_variant_new("(ii^as)", 0, -1, no_properties));
  if (!reply) return entries;
  guint revision = 0;
  g_autoptr(GVariant) root = nullptr;
  g_variant_get(reply.get(), "(u@(ia{sv}av))", &revision, &root);
  g_autoptr(GVariant) children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
    g_autoptr(GVariant) child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_autoptr(GVariant) properties = nullptr;
    g_autoptr(GVariant) grandchildren = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &id, &properties, &grandchildren);
    const gchar* label = "";
    gboolean enabled = TRUE;
    g_variant_lookup(properties, "label", "&s", &label);
    g_variant_lookup(properties, "enabled", "b", &enabled);
    entries.push_back({id, label, enabled != FALSE});
  }
  return entries;
}

void click_menu_entry(const FakeStatusNotifierWatcher& host, int id) {
  (void)host.call_item("/MenuBar", "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0U));
}

class ShellLifecycleTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> start(std::vector<std::string> args = {}) {
    return std::make_unique<ChildProcess>(
        TAVLO_BINARY, args,
        std::map<std::string, std::string>{{"XDG_DATA_HOME", data_home_.string()}});
  }

  static std::string wait_for_main_window() {
    std::string window;
    EXPECT_TRUE(eventually([&] {
      const auto windows = visible_tavlo_windows();
      if (windows.size() != 1) return false;
      window = windows.front();
      return true;
    })) << "no window titled Tavlo appeared";
    return window;
  }

  static void close_and_expect_hidden(const std::string& window) {
    ASSERT_TRUE(testing::request_window_close(window));
    ASSERT_TRUE(eventually([] { return visible_tavlo_windows().empty(); }, 10s))
        << "closing main did not hide it";
  }

  // Waits until the program's tray item registered with `host` and took its answer.
  static void expect_registered(FakeStatusNotifierWatcher& host) {
    ASSERT_TRUE(eventually([&] {
      FakeStatusNotifierWatcher::pump();
      return !host.items.empty();
    })) << "the tray item never registered";
    // A call through the program's event loop, which handles the answer to its registration first.
    ASSERT_TRUE(host.item_property("Id"));
  }

  testing::ScratchDir scratch_{"tavlo-lifecycle"};
  const std::filesystem::path& data_home_ = scratch_.path();
};

TEST_F(ShellLifecycleTest, ClosingMainHidesItAndASecondStartBringsItBackAndEndsWithZero) {
  FakeStatusNotifierWatcher host;
  ASSERT_NE(host.connection(), nullptr) << "no session bus";
  auto first = start();
  const auto window = wait_for_main_window();
  ASSERT_FALSE(window.empty());
  expect_registered(host);

  close_and_expect_hidden(window);
  EXPECT_FALSE(first->wait_for(1s).has_value()) << "closing main ended the program";

  const auto started = std::chrono::steady_clock::now();
  auto second = start({"--some-option", "a|b"});
  EXPECT_EQ(second->wait_for(10s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(second->stderr_text(), "");

  ASSERT_TRUE(eventually([&] { return visible_tavlo_windows() == std::vector{window}; }, 10s))
      << "the running main window was not shown again";

  // Shown already: another start changes nothing but still ends at once.
  auto third = start();
  EXPECT_EQ(third->wait_for(10s), 0);
  EXPECT_EQ(visible_tavlo_windows(), std::vector{window});

  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_for(10s), 0);
  EXPECT_EQ(first->stderr_text(), "");
}

// With no notification-area host on the desktop, closing main hid it with no icon to bring it
// back, and the program ran on out of reach. It ends instead, as "Chiqish" ends it, and follows a
// host that goes away while it runs.
TEST_F(ShellLifecycleTest, ClosingMainWithNoTrayHostEndsTheProgram) {
  {
    auto lone = start();
    ASSERT_TRUE(testing::request_window_close(wait_for_main_window()));
    EXPECT_EQ(lone->wait_for(10s), 0) << "closing main left the program running unseen";
    EXPECT_EQ(lone->stderr_text(), "");
    EXPECT_TRUE(std::filesystem::exists(data_home_ / kIdentifier / ".window-state.json"));
  }

  auto program = start();
  const auto window = wait_for_main_window();
  ASSERT_FALSE(window.empty());
  std::string item;
  {
    FakeStatusNotifierWatcher host;
    ASSERT_NE(host.connection(), nullptr) << "no session bus";
    expect_registered(host);
    item = host.items.at(0);
    close_and_expect_hidden(window);
    EXPECT_FALSE(program->wait_for(1s).has_value()) << "closing main ended the program";
    ASSERT_TRUE(host.call_item("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                               g_variant_new("(ii)", 0, 0)));
    ASSERT_TRUE(eventually([&] { return visible_tavlo_windows() == std::vector{window}; }, 10s));
  }
  // The host is gone; a call through the program's event loop, which saw it go first.
  platform::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  ASSERT_TRUE(bus);
  g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
      bus.get(), item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Id"), nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, nullptr);
  ASSERT_NE(answer, nullptr);
  ASSERT_TRUE(testing::request_window_close(window));
  EXPECT_EQ(program->wait_for(10s), 0) << "closing main after the host left kept it running";
}

TEST_F(ShellLifecycleTest, ALockLeftByAKilledProcessDoesNotStopTheNextStart) {
  {
    auto crashed = start();
    ASSERT_FALSE(wait_for_main_window().empty());
    crashed->signal(SIGKILL);
    ASSERT_TRUE(crashed->wait_for(10s).has_value());
  }
  ASSERT_TRUE(std::filesystem::exists(hand_off_socket())) << "expected the stale socket";

  auto next = start();
  ASSERT_FALSE(wait_for_main_window().empty());
  EXPECT_FALSE(next->wait_for(500ms).has_value());

  // The new process took the lock and a fresh endpoint: a further start hands over to it.
  auto another = start();
  EXPECT_EQ(another->wait_for(10s), 0);
  EXPECT_EQ(visible_tavlo_windows().size(), 1U);

  next->signal(SIGTERM);
  EXPECT_EQ(next->wait_for(10s), 0);
}

TEST_F(ShellLifecycleTest, ALockHeldWithoutAnEndpointLeavesAnOrdinaryInstance) {
  std::filesystem::remove(hand_off_socket());
  const auto lock_path = runtime_dir() / (std::string(kIdentifier) + "-sim");
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

  auto program = start();
  ASSERT_FALSE(wait_for_main_window().empty());
  EXPECT_FALSE(program->wait_for(500ms).has_value());
  EXPECT_FALSE(std::filesystem::exists(hand_off_socket()))
      << "an instance without the lock opened an endpoint";

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for(10s), 0);
  ::close(lock);
}

// Another user's lock file and hand-off directory in the runtime directory, as someone who
// shares it could plant them: the lock held and a socket listening, as a running instance of
// theirs would. Only root can hand files to another user.
class PlantedByAnotherUser {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit PlantedByAnotherUser(bool with_lock_file) {
    std::filesystem::remove(lock_path());
    std::filesystem::remove_all(socket_dir());
    if (with_lock_file) {
      lock_ = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (lock_ >= 0) {
        planted_ = ::fchown(lock_, kNobody, kNobody) == 0 && flock(lock_, LOCK_EX | LOCK_NB) == 0;
      }
    } else {
      planted_ = true;
    }
    std::filesystem::create_directories(socket_dir());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, hand_off_socket().c_str(), sizeof(address.sun_path) - 1);
    planted_ = planted_ &&
               ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(listener_, 4) == 0 && ::chown(socket_dir().c_str(), kNobody, kNobody) == 0;
  }
  PlantedByAnotherUser(const PlantedByAnotherUser&) = delete;
  PlantedByAnotherUser& operator=(const PlantedByAnotherUser&) = delete;
  ~PlantedByAnotherUser() {
    if (lock_ >= 0) ::close(lock_);
    if (listener_ >= 0) ::close(listener_);
    std::error_code ignored;
    std::filesystem::remove(lock_path(), ignored);
    std::filesystem::remove_all(socket_dir(), ignored);
  }

  [[nodiscard]] bool planted() const { return planted_; }
  // Whether any start connected to the planted listener.
  [[nodiscard]] bool reached() const {
    pollfd fd{listener_, POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1;
  }
  static std::filesystem::path lock_path() {
    return runtime_dir() / (std::string(kIdentifier) + "-sim");
  }
  static std::filesystem::path socket_dir() { return hand_off_socket().parent_path(); }

 private:
  int lock_ = -1;
  int listener_ = -1;
  bool planted_ = false;
};

// The victim's starts handed their working directory and arguments to the planted listener and
// ended with no window.
TEST_F(ShellLifecycleTest, AnotherUsersLockFileNeitherEndsTheStartNorReceivesItsArguments) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's files";
  const PlantedByAnotherUser planted(/*with_lock_file=*/true);
  ASSERT_TRUE(planted.planted());

  auto program = start({"--secret-option"});
  ASSERT_FALSE(wait_for_main_window().empty());
  EXPECT_FALSE(program->wait_for(500ms).has_value());
  EXPECT_FALSE(planted.reached());
  EXPECT_THAT(
      program->stderr_text(),
      ::testing::HasSubstr(
          "cannot use the single-instance lock, starting as an ordinary instance: " +
          PlantedByAnotherUser::lock_path().string() + " belongs to another user (uid 65534)\n"));

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for(10s), 0);
}

// A failure to open the hand-off endpoint went unsaid; later starts then handed over to whatever
// listened there.
TEST_F(ShellLifecycleTest, AnotherUsersHandOffDirectoryIsNeitherListenedInNorSentTo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's files";
  const PlantedByAnotherUser planted(/*with_lock_file=*/false);
  ASSERT_TRUE(planted.planted());
  const std::string refusal =
      PlantedByAnotherUser::socket_dir().string() + " belongs to another user (uid 65534)\n";

  auto first = start();
  ASSERT_FALSE(wait_for_main_window().empty());
  EXPECT_THAT(first->stderr_text(),
              ::testing::HasSubstr("later starts cannot hand over to this instance: " + refusal));

  // The lock is ours and held: the next start looks for the endpoint, refuses the planted one and
  // goes on as an ordinary instance.
  const testing::ScratchDir other_home("tavlo-second-start");
  ChildProcess second(TAVLO_BINARY, {"--secret-option"},
                      {{"XDG_DATA_HOME", other_home.path().string()}});
  EXPECT_TRUE(eventually([] { return visible_tavlo_windows().size() == 2; }, 20s))
      << "the second start opened no window of its own";
  EXPECT_FALSE(second.wait_for(500ms).has_value());
  EXPECT_FALSE(planted.reached());
  EXPECT_THAT(second.stderr_text(),
              ::testing::HasSubstr(
                  "cannot hand over to the running instance, starting as an ordinary instance: " +
                  refusal));

  second.signal(SIGTERM);
  EXPECT_EQ(second.wait_for(10s), 0);
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_for(10s), 0);
}

TEST_F(ShellLifecycleTest, TrayItemRegistersWithAHostAndItsClickAndMenuWork) {
  FakeStatusNotifierWatcher host;
  ASSERT_NE(host.connection(), nullptr) << "no session bus";
  auto program = start();
  const auto window = wait_for_main_window();
  ASSERT_FALSE(window.empty());
  expect_registered(host);

  const auto id = host.item_property("Id");
  ASSERT_TRUE(id);
  EXPECT_STREQ(g_variant_get_string(id.get(), nullptr), "tavlo-main");
  const auto is_menu = host.item_property("ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_FALSE(g_variant_get_boolean(is_menu.get())) << "the menu must open on a right click only";
  const auto tooltip = host.item_property("ToolTip");
  ASSERT_TRUE(tooltip);
  const gchar* tooltip_title = nullptr;
  g_variant_get_child(tooltip.get(), 2, "&s", &tooltip_title);
  EXPECT_STREQ(tooltip_title, "Tavlo");
  const auto pixmaps = host.item_property("IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1U);
  gint32 width = 0;
  gint32 height = 0;
  g_autoptr(GVariant) bytes = nullptr;
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &bytes);
  EXPECT_GT(width, 0);
  EXPECT_EQ(g_variant_n_children(bytes), static_cast<gsize>(width) * height * 4);

  const auto entries = menu_entries(host);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].label, "Tavloni ochish");
  EXPECT_EQ(entries[1].label, "Chiqish");
  EXPECT_TRUE(entries[0].enabled && entries[1].enabled);

  // A left click (the host's activation) brings the hidden window back.
  close_and_expect_hidden(window);
  const auto activated = host.call_item("/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                        "Activate", g_variant_new("(ii)", 0, 0));
  ASSERT_TRUE(activated);
  EXPECT_TRUE(eventually([&] { return visible_tavlo_windows() == std::vector{window}; }, 10s));

  // So does "Tavloni ochish".
  close_and_expect_hidden(window);
  click_menu_entry(host, entries[0].id);
  EXPECT_TRUE(eventually([&] { return visible_tavlo_windows() == std::vector{window}; }, 10s));

  // "Chiqish" ends the program with code 0 through the exit sequence, which saves the state.
  click_menu_entry(host, entries[1].id);
  EXPECT_EQ(program->wait_for(10s), 0);
  EXPECT_TRUE(std::filesystem::exists(data_home_ / kIdentifier / ".window-state.json"));
  EXPECT_EQ(program->stderr_text(), "");
}

}  // namespace
}  // namespace tavlo
