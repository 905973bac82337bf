// Desktop notifications end to end on a real session bus: the page of a hidden main window asks
// for a notification, libnotify hands it to the notification server, and the user's click on it
// brings main back and reaches the page as an event.
//
// The shell is assembled in this process from the real platform, the generated context and the
// real notification plugin over libnotify; the notification server is a small stand-in of the
// freedesktop interface on its own bus connection and thread, recording what it was sent.

#include "framework/notification.hpp"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "support/page_harness.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using framework::Json;
using namespace std::chrono_literals;
using ::testing::Contains;
using testing::eventually;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
constexpr guint32 kDismissedByUser = 2;
constexpr guint32 kClosedByCall = 3;

constexpr const char* kServerXml = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)XML";

struct ReceivedNotification {
  guint32 id = 0;
  guint32 replaces = 0;
  std::string app_name;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;  // key, label, key, label…
  std::vector<std::string> hint_names;
  std::string desktop_entry;
  std::string everything;  // the whole call as text, to look for what must not be there
};

// The freedesktop notification server, as a desktop's notification daemon serves it.
class NotificationServer {
 public:
  NotificationServer() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return state_ != State::Starting; });
  }
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;
  ~NotificationServer() {
    if (loop_) g_main_loop_quit(loop_.get());
    thread_.join();
  }

  [[nodiscard]] bool running() {
    std::lock_guard lock(mutex_);
    return state_ == State::Running;
  }
  [[nodiscard]] std::vector<ReceivedNotification> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  [[nodiscard]] std::vector<guint32> closed_by_client() {
    std::lock_guard lock(mutex_);
    return closed_by_client_;
  }

  // The user clicks the notification: the server reports the action, then the notification gone.
  void click(guint32 id) {
    emit("ActionInvoked", g_variant_new("(us)", id, "default"));
    emit("NotificationClosed", g_variant_new("(uu)", id, kDismissedByUser));
  }

 private:
  enum class State { Starting, Running, Failed };

  void serve() {
    g_autoptr(GMainContext) context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // Kept until the server goes: its destructor quits the loop, whether or not it ever ran.
    loop_.reset(g_main_loop_new(context, FALSE));
    bool ok = false;
    g_autofree char* address =
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address != nullptr) {
      connection_.reset(g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr));
    }
    if (connection_) {
      g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
      static const GDBusInterfaceVTable vtable{&NotificationServer::on_call, nullptr, nullptr, {}};
      const auto registration = g_dbus_connection_register_object(
          connection_.get(), kServerPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
          connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
          "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", kServerName, 4U /* do not queue */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      guint32 outcome = 0;
      if (reply != nullptr) g_variant_get(reply, "(u)", &outcome);
      ok = registration > 0 && outcome == 1 /* primary owner */;
    }
    {
      std::lock_guard lock(mutex_);
      state_ = ok ? State::Running : State::Failed;
    }
    changed_.notify_all();
    if (ok) g_main_loop_run(loop_.get());
    if (connection_) {
      g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
      connection_.reset();
    }
    g_main_context_pop_thread_default(context);
  }

  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, kServerPath, kServerInterface, signal,
                                  parameters, nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
  }

  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<NotificationServer*>(self)->answer(method, parameters, invocation);
  }

  void answer(std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (method == "GetCapabilities") {
      const char* caps[] = {"body", "body-markup", "actions", nullptr};
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(^as)", const_cast<char**>(caps)));
    } else if (method == "GetServerInformation") {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(ssss)", "stand-in", "tavlo tests", "1.0", "1.2"));
    } else if (method == "CloseNotification") {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        std::lock_guard lock(mutex_);
        closed_by_client_.push_back(id);
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
      emit("NotificationClosed", g_variant_new("(uu)", id, kClosedByCall));
    } else if (method == "Notify") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", record(parameters)));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "no such method");
    }
  }

  guint32 record(GVariant* parameters) {
    ReceivedNotification notification;
    const char *app_name = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    g_autoptr(GVariantIter) actions = nullptr;
    g_autoptr(GVariantIter) hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &notification.replaces, &icon,
                  &summary, &body, &actions, &hints, &timeout);
    notification.app_name = app_name;
    notification.summary = summary;
    notification.body = body;
    for (const char* action = nullptr; g_variant_iter_next(actions, "&s", &action);) {
      notification.actions.emplace_back(action);
    }
    const char* name = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(hints, "{&sv}", &name, &value)) {
      notification.hint_names.emplace_back(name);
      if (std::string_view(name) == "desktop-entry" &&
          g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        notification.desktop_entry = g_variant_get_string(value, nullptr);
      }
      g_variant_unref(value);
    }
    g_autofree char* text = g_variant_print(parameters, FALSE);
    notification.everything = text;
    std::lock_guard lock(mutex_);
    notification.id = notification.replaces != 0 ? notification.replaces : ++last_id_;
    received_.push_back(notification);
    return notification.id;
  }

  std::thread thread_;
  platform::GLibPtr<GMainLoop, &g_main_loop_unref> loop_;
  platform::GObjectPtr<GDBusConnection> connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Starting;
  std::vector<ReceivedNotification> received_;
  std::vector<guint32> closed_by_client_;
  guint32 last_id_ = 0;
};

// The notification plugin over the real libnotify back-end.
testing::PageHarness notification_page() {
  return testing::PageHarness([](framework::Builder& builder) {
    builder.plugin(
        std::make_unique<framework::NotificationPlugin>(framework::create_default_notifier()));
  });
}

Json message_options() {
  return {{"title", "Dilnoza"},
          {"body", "<b>Ertaga</b> & <a href=\"https://x.example\">havola</a>"},
          {"largeBody", "<b>Ertaga</b> & <a href=\"https://x.example\">havola</a>"},
          {"summary", "Tavlo xabari"},
          {"group", "conv-42"},
          {"autoCancel", true},
          {"extra", {{"conversationId", "conv-42"}}}};
}

class NotificationIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1); }

  // The engine's processes may still be writing into it as the test ends; the scratch
  // directory's removal does not fail the test for that.
  testing::ScratchDir data_home_{"tavlo-notification"};
};

TEST_F(NotificationIntegrationTest, AClickOnTheNotificationOfAHiddenMainBringsItBackToThePage) {
  NotificationServer server;
  ASSERT_TRUE(server.running()) << "could not serve notifications on the session bus";
  auto page = notification_page();
  ASSERT_NE(page.main, nullptr);

  page.run(
      "window.__TAVLO_SHELL__.listen('notification:actionPerformed', (event) =>"
      " window.__TAVLO_SHELL__.invoke('report', {event: event.event, payload: event.payload}))");
  EXPECT_EQ(page.invoke("plugin:notification|register_listener", {{"event", "actionPerformed"}})
                .value("ok", false),
            true);
  EXPECT_EQ(page.invoke("plugin:notification|is_permission_granted"),
            Json({{"ok", true}, {"value", true}}));

  // Closed to the notification area: hidden, not focused. Without a window manager the X focus
  // follows the pointer, so it is moved off the window: only an explicit focus can bring it back.
  (void)testing::shell_output("xdotool mousemove 1919 1079");
  ASSERT_TRUE(page.main->hide().ok());
  ASSERT_TRUE(eventually([&] {
    testing::PageHarness::pump();
    return !page.main->geometry().visible && !page.main->geometry().focused;
  }));

  EXPECT_EQ(page.invoke("plugin:notification|notify", {{"options", message_options()}}),
            Json({{"ok", true}, {"value", nullptr}}));
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1U);
  const auto& shown = received.front();
  EXPECT_EQ(shown.app_name, "Tavlo");
  EXPECT_EQ(shown.summary, "Dilnoza");
  // The server reads markup: the message is shown as the text it is.
  EXPECT_EQ(shown.body,
            "&lt;b&gt;Ertaga&lt;/b&gt; &amp; &lt;a href=&quot;https://x.example&quot;&gt;havola"
            "&lt;/a&gt;");
  EXPECT_THAT(shown.actions, Contains("default"));
  EXPECT_EQ(shown.desktop_entry, "uz.tavlo.desktop");
  EXPECT_THAT(shown.hint_names, Contains("image-data"));
  EXPECT_THAT(shown.everything, Not(HasSubstr("conv-42")));

  page.reports.clear();
  server.click(shown.id);
  ASSERT_TRUE(page.await_reports(1)) << "the click never reached the page";
  EXPECT_EQ(
      page.reports.front(),
      Json({{"event", "notification:actionPerformed"},
            {"payload",
             {{"id", 1}, {"actionId", "default"}, {"extra", {{"conversationId", "conv-42"}}}}}}));
  EXPECT_TRUE(eventually([&] {
    testing::PageHarness::pump();
    const auto geometry = page.main->geometry();
    return geometry.visible && geometry.focused;
  })) << "main was not brought back and focused";

  // Closed by the click: nothing is left to withdraw.
  EXPECT_TRUE(eventually([&] {
    testing::PageHarness::pump();
    return page.invoke("plugin:notification|get_active") ==
           Json({{"ok", true}, {"value", Json::array()}});
  }));
}

TEST_F(NotificationIntegrationTest, APageCanWithdrawItsNotification) {
  NotificationServer server;
  ASSERT_TRUE(server.running());
  auto page = notification_page();
  ASSERT_NE(page.main, nullptr);
  auto options = message_options();
  options["id"] = 5;
  ASSERT_EQ(page.invoke("plugin:notification|notify", {{"options", options}}).value("ok", false),
            true);
  ASSERT_EQ(server.received().size(), 1U);
  EXPECT_EQ(page.invoke("plugin:notification|cancel", {{"notifications", {5}}}),
            Json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(server.closed_by_client(), std::vector<guint32>{server.received().front().id});
}

TEST_F(NotificationIntegrationTest, WithoutANotificationServerTheNotificationFailsAtOnce) {
  auto page = notification_page();
  ASSERT_NE(page.main, nullptr);
  const auto started = std::chrono::steady_clock::now();
  const auto outcome = page.invoke("plugin:notification|notify", {{"options", message_options()}});
  EXPECT_EQ(outcome.value("ok", true), false);
  EXPECT_THAT(outcome.value("error", ""), HasSubstr("could not show the notification"));
  // Nothing of the message in the failure.
  EXPECT_THAT(outcome.value("error", ""), Not(HasSubstr("Ertaga")));
  // Not left to the bus's 25 s call timeout (a loaded machine may still take a few seconds).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

}  // namespace
}  // namespace tavlo
