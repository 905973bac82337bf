// The vault over the real Secret Service. Runs inside dbus-run-session with an unlocked
// gnome-keyring; without a reachable Secret Service the cases are skipped, not failed. The cases
// of a locked collection and of a service that never answers make their own conditions: a
// collection of their own, and a private bus whose "Secret Service" swallows every call.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/vault.hpp"
#include "lib/vault_worker.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/secret_credential_store.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo::platform {
namespace {

using namespace std::chrono_literals;
using framework::Json;
using framework::Reply;

constexpr const char* kSecretsName = "org.freedesktop.secrets";
constexpr const char* kSecretsPath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
// gnome-keyring's interface for making and unlocking a collection without a prompt.
constexpr const char* kKeyringInterface =
    "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

// Each run its own identifier, so a real session on the machine is never touched.
std::string test_identifier() {
  return "uz.tavlo.desktop.test-" + std::to_string(::getpid());
}

// Runs one vault call on a worker, as the command bridge does, and waits for its answer.
Reply through_worker(VaultWorker& vault, VaultWorker::Job job) {
  struct Box {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<Reply> reply;
  };
  auto box = std::make_shared<Box>();
  vault.submit(std::move(job), framework::Responder([box](Reply reply) {
                 {
                   std::lock_guard lock(box->mutex);
                   box->reply = std::move(reply);
                 }
                 box->arrived.notify_all();
               }));
  std::unique_lock lock(box->mutex);
  box->arrived.wait(lock, [&] { return box->reply.has_value(); });
  return *box->reply;
}

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto probe = store.read(session_target_name(identifier), never);
    if (!probe.ok() && probe.error().kind == CredentialErrorKind::kNoStorageAccess) {
      GTEST_SKIP() << "no Secret Service reachable: " << display_text(probe.error());
    }
  }
  void TearDown() override { (void)store.remove(session_target_name(identifier), never); }

  SessionEntry entry() { return session_entry(store, identifier).value(); }

  Cancellation never;
  SecretCredentialStore store;
  std::string identifier = test_identifier();
};

TEST_F(SecretStoreTest, NonAsciiSessionSurvivesARoundTrip) {
  // Latin, Cyrillic, Uzbek apostrophe, an astral emoji and a NUL.
  const std::string session = std::string("{\"t\":\"O\xCA\xBBzbekiston \xD0\xA2\xD0\xBE\xD1\x88") +
                              "\xD0\xBA\xD0\xB5\xD0\xBD\xD1\x82 \xF0\x9F\x98\x80\"}" +
                              std::string(1, '\0');
  ASSERT_TRUE(entry().write(session).ok());
  auto read = entry().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), session);
}

TEST_F(SecretStoreTest, IsFoundAgainByANewStoreAndReplacedByTheNextWrite) {
  ASSERT_TRUE(entry().write("first").ok());
  ASSERT_TRUE(entry().write("second").ok());
  SecretCredentialStore later;
  auto read = session_entry(later, identifier).value().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), "second");
}

TEST_F(SecretStoreTest, StoresTheSecretAsUtf16LittleEndian) {
  ASSERT_TRUE(entry().write("Ab").ok());
  auto raw = store.read(session_target_name(identifier), never);
  ASSERT_TRUE(raw.ok());
  const auto bytes = raw.value().bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{'A', 0, 'b', 0}));
}

TEST_F(SecretStoreTest, ReadAndClearWhenNothingIsStored) {
  auto read = entry().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), std::nullopt);
  EXPECT_EQ(entry().remove().value(), Removal::kNothingStored);
}

TEST_F(SecretStoreTest, ClearRemovesTheStoredSession) {
  ASSERT_TRUE(entry().write("s").ok());
  EXPECT_EQ(entry().remove().value(), Removal::kDeleted);
  EXPECT_EQ(entry().read().value(), std::nullopt);
  EXPECT_EQ(entry().remove().value(), Removal::kNothingStored);
}

TEST_F(SecretStoreTest, EmptySessionIsStoredAsEmpty) {
  ASSERT_TRUE(entry().write("").ok());
  EXPECT_EQ(entry().read().value(), "");
}

TEST_F(SecretStoreTest, OverLimitSessionLeavesTheStoredOneInPlace) {
  ASSERT_TRUE(entry().write("kept").ok());
  EXPECT_EQ(entry().write(std::string(1281, 'a')).error(),
            "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
  EXPECT_EQ(entry().read().value(), "kept");
}

TEST_F(SecretStoreTest, StoredSecretThatIsNotTextReadsAsCorruptAndStays) {
  const std::vector<std::uint8_t> odd{'s', 0, 't'};
  ASSERT_TRUE(store.write(entry().attributes(), odd, never).ok());
  EXPECT_EQ(entry().read().error(), "Data is not UTF-8 encoded");
  auto raw = store.read(session_target_name(identifier), never);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(std::vector<std::uint8_t>(raw.value().bytes().begin(), raw.value().bytes().end()), odd);
}

// gnome-keyring's secret struct for a "plain" session: (session, parameters, value, type).
GVariant* plain_secret(const std::string& session, std::string_view value) {
  return g_variant_new(
      "(o@ay@ays)", session.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1),
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1), "text/plain");
}

// A collection of the test's own, made the default for as long as it lives, so locking it leaves
// the session's login keyring alone. Made and unlocked with a password, without a prompt.
class OwnDefaultCollection {
 public:
  static constexpr std::string_view kPassword = "tavlo-locked-collection-test";

  OwnDefaultCollection() {
    GError* error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (error != nullptr) {
      fail_with(error);
      return;
    }
    auto alias = call(kServiceInterface, "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    if (!alias) return;
    previous_default_ = object_path(*alias, 0);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string("Tavlo locked-collection test"));
    const auto session = open_session();
    if (!session) return;
    auto created = call(
        kKeyringInterface, "CreateWithMasterPassword",
        g_variant_new("(a{sv}@(oayays))", &properties, plain_secret(*session, kPassword)), "(o)");
    if (!created) return;
    path_ = object_path(*created, 0);
    if (!call(kServiceInterface, "SetAlias", g_variant_new("(so)", "default", path_.c_str()),
              nullptr)) {
      return;
    }
    ready_ = true;
  }
  OwnDefaultCollection(const OwnDefaultCollection&) = delete;
  OwnDefaultCollection& operator=(const OwnDefaultCollection&) = delete;
  ~OwnDefaultCollection() {
    if (!previous_default_.empty()) {
      (void)call(kServiceInterface, "SetAlias",
                 g_variant_new("(so)", "default", previous_default_.c_str()), nullptr);
    }
    if (!path_.empty()) {
      (void)call_on(path_, "org.freedesktop.Secret.Collection", "Delete", nullptr, "(o)");
    }
  }

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] const std::string& failure() const { return failure_; }

  bool lock() {
    const char* paths[] = {path_.c_str(), nullptr};
    return call(kServiceInterface, "Lock", g_variant_new("(^ao)", paths), "(aoo)").has_value();
  }
  bool unlock() {
    // A session of its own: the service closes the earlier ones when a collection is locked.
    const auto session = open_session();
    return session &&
           call(kKeyringInterface, "UnlockWithMasterPassword",
                g_variant_new("(o@(oayays))", path_.c_str(), plain_secret(*session, kPassword)),
                nullptr)
               .has_value();
  }

 private:
  using VariantPtr = GLibPtr<GVariant, &g_variant_unref>;

  // A "plain" session: the password travels as it is, on the private test bus.
  std::optional<std::string> open_session() {
    auto opened = call(kServiceInterface, "OpenSession",
                       g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    if (!opened) return std::nullopt;
    return object_path(*opened, 1);
  }

  static std::string object_path(const VariantPtr& reply, gsize index) {
    GVariant* child = g_variant_get_child_value(reply.get(), index);
    std::string path = g_variant_get_string(child, nullptr);
    g_variant_unref(child);
    return path;
  }

  std::optional<VariantPtr> call(const char* interface, const char* method, GVariant* args,
                                 const char* reply_type) {
    return call_on(kSecretsPath, interface, method, args, reply_type);
  }
  std::optional<VariantPtr> call_on(const std::string& path, const char* interface,
                                    const char* method, GVariant* args, const char* reply_type) {
    if (!bus_) return std::nullopt;
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus_.get(), kSecretsName, path.c_str(), interface, method, args,
                                    reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (error != nullptr) {
      fail_with(error);
      return std::nullopt;
    }
    return VariantPtr(reply);
  }
  void fail_with(GError* error) {
    failure_ = error->message;
    g_error_free(error);
  }

  GObjectPtr<GDBusConnection> bus_;
  std::string previous_default_;
  std::string path_;
  std::string failure_;
  bool ready_ = false;
};

// Owns a bus name on its own connection and takes every call to it without ever answering, as a
// service that hangs does.
class SilentService {
 public:
  SilentService(const std::string& address, const char* name) {
    GError* error = nullptr;
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (error != nullptr) {
      g_error_free(error);
      return;
    }
    g_dbus_connection_add_filter(connection_.get(), &swallow, &calls_, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name, 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (error != nullptr) {
      g_error_free(error);
      return;
    }
    guint32 result = 0;
    g_variant_get(owned, "(u)", &result);
    g_variant_unref(owned);
    ready_ = result == 1;  // the primary owner
  }

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] int calls() const { return calls_.load(); }

 private:
  static GDBusMessage* swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                               gpointer calls) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      static_cast<std::atomic<int>*>(calls)->fetch_add(1);
      g_object_unref(message);
      return nullptr;
    }
    return message;
  }

  GObjectPtr<GDBusConnection> connection_;
  std::atomic<int> calls_{0};
  bool ready_ = false;
};

// A bus that starts no services: with the session's own configuration it would start the
// accessibility bus, whose address then outlives it on the shared X display.
constexpr std::string_view kPrivateBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::filesystem::path private_bus_config(const std::filesystem::path& dir,
                                         const std::string& address) {
  std::string config(kPrivateBusConfig);
  config.insert(config.find("  <auth>"), "  <listen>" + address + "</listen>\n");
  const auto path = dir / "bus.conf";
  std::ofstream(path) << config;
  return path;
}

// A private session bus (its own dbus-daemon) whose "Secret Service" never answers, as a keyring
// daemon that hangs.
class HungSecretService {
 public:
  explicit HungSecretService(const std::filesystem::path& dir)
      : address_("unix:path=" + (dir / "bus").string()),
        daemon_("/usr/bin/dbus-daemon",
                {"--config-file=" + private_bus_config(dir, address_).string(), "--nofork",
                 "--nopidfile"}) {
    const auto socket = dir / "bus";
    if (!testing::eventually([&] { return std::filesystem::exists(socket); }, 30s)) return;
    service_.emplace(address_, kSecretsName);
  }

  [[nodiscard]] bool ready() const { return service_ && service_->ready(); }
  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] int calls() const { return service_ ? service_->calls() : 0; }

 private:
  std::string address_;
  testing::ChildProcess daemon_;
  std::optional<SilentService> service_;
};

TEST_F(SecretStoreTest, LockedCollectionReadsAsUnavailableAndKeepsTheEntry) {
  // The fault: a locked keyring read like a corrupt entry, and the client deleted the session.
  OwnDefaultCollection collection;
  ASSERT_TRUE(collection.ready()) << collection.failure();
  ASSERT_TRUE(entry().write("kept").ok());
  ASSERT_TRUE(collection.lock()) << collection.failure();
  {
    // The keyring's unlock prompt goes to a prompter that never answers, as a user who walks
    // away from it (and no window is left on the test display).
    GError* error = nullptr;
    g_autofree gchar* address =
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(address, nullptr) << error->message;
    SilentService prompter(address, "org.gnome.keyring.SystemPrompter");
    ASSERT_TRUE(prompter.ready());
    VaultWorker vault(3s);
    const auto stored = entry();
    const auto read = through_worker(vault, [stored](Cancellation& cancellation) -> Reply {
      auto session = TRY(stored.read(cancellation));
      return session ? Json(*session) : Json(nullptr);
    });
    ASSERT_FALSE(read.ok()) << "a locked collection must not read as \"no session\"";
    EXPECT_EQ(read.error().rfind(kNoStorageAccessPrefix, 0), 0u) << read.error();
    const auto cleared = through_worker(vault, [stored](Cancellation& cancellation) -> Reply {
      TRY_VOID(stored.remove(cancellation));
      return Json(nullptr);
    });
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error().rfind(kNoStorageAccessPrefix, 0), 0u) << cleared.error();
    const auto written = through_worker(vault, [stored](Cancellation& cancellation) -> Reply {
      TRY_VOID(stored.write("replaced", cancellation));
      return Json(nullptr);
    });
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().rfind(kNoStorageAccessPrefix, 0), 0u) << written.error();
    EXPECT_GT(prompter.calls(), 0) << "the keyring was expected to prompt";
  }
  ASSERT_TRUE(collection.unlock()) << collection.failure();
  auto read = entry().read();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), "kept");
}

TEST(SecretStoreDeathTest, NoSessionBusMeansNoStorageAccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so no earlier bus connection is reused.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavlo-test-bus", 1);
        SecretCredentialStore store;
        auto read = session_entry(store, test_identifier()).value().read();
        std::fprintf(stderr, "%s\n", read.ok() ? "read succeeded" : read.error().c_str());
        std::_Exit(read.ok() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^Couldn't access platform secure storage: ");
}

TEST(SecretStoreDeathTest, ServiceThatNeverAnswersIsGivenUpOnAtTheVaultsDeadline) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so the store connects to the private bus rather than the session's.
  EXPECT_EXIT(
      {
        std::string outcome;
        {
          // Scoped so the private bus daemon is stopped before the exit, which runs no
          // destructors.
          testing::ScratchDir dir("hung-keyring");
          HungSecretService service(dir.path());
          if (service.ready()) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", service.address().c_str(), 1);
            SecretCredentialStore store;
            VaultWorker vault(2s);
            const auto entry = session_entry(store, test_identifier()).value();
            const auto read = through_worker(vault, [entry](Cancellation& cancellation) -> Reply {
              auto session = TRY(entry.read(cancellation));
              return session ? Json(*session) : Json(nullptr);
            });
            outcome = read.ok() ? "read succeeded" : read.error();
          } else {
            outcome = "the hung service did not start";
          }
        }
        std::fprintf(stderr, "%s\n", outcome.c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "Couldn't access platform secure storage: no answer within 2 seconds");
}

TEST(HungKeyring, ProgramStillEndsOnATerminationSignal) {
  // The fault: the vault's calls ran on the event-loop thread, so a keyring that did not answer
  // froze the window and SIGTERM went unhandled.
  testing::ScratchDir dir("hung-keyring-program");
  HungSecretService service(dir.path());
  ASSERT_TRUE(service.ready());
  testing::ChildProcess program(TAVLO_BINARY, {},
                                {{"DBUS_SESSION_BUS_ADDRESS", service.address()}});
  // The start-up screen asks the vault for the session, and the call hangs.
  ASSERT_TRUE(testing::eventually([&] { return service.calls() > 0; }, 60s))
      << program.stderr_text();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_for(10s), 0) << program.stderr_text();
}

}  // namespace
}  // namespace tavlo::platform
