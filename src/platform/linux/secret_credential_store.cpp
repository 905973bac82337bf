#include "platform/linux/secret_credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

namespace {

constexpr const char* kSchemaName = "tavlo.GenericCredential";
constexpr const char* kTargetKey = "target";
constexpr const char* kUserKey = "user";
constexpr const char* kServiceKey = "service";
// The secret is the vault's UTF-16LE blob, not UTF-8 text.
constexpr const char* kSecretContentType = "text/plain; charset=utf-16le";

const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = kSchemaName;
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {kTargetKey, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {kUserKey, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {kServiceKey, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

using ErrorPtr = GLibPtr<GError, &g_error_free>;
// libsecret keeps the secret in non-pageable memory and wipes it when the last ref goes.
using ValuePtr = GLibPtr<SecretValue, &secret_value_unref>;
using ServicePtr = GObjectPtr<SecretService>;
using AttributesPtr = GLibPtr<GHashTable, &g_hash_table_unref>;
using ItemListPtr = ObjectListPtr;

// Errors of an operation on a reachable service that still mean the store is out of reach: the
// service vanished or cannot be started, the default collection is missing or locked, or an
// unlock prompt was dismissed.
bool is_unreachable(const GError& error) {
  if (error.domain == SECRET_ERROR) {
    return error.code == SECRET_ERROR_IS_LOCKED || error.code == SECRET_ERROR_NO_SUCH_OBJECT;
  }
  if (error.domain == G_DBUS_ERROR) {
    switch (error.code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_UNKNOWN_METHOD:  // gnome-keyring's answer for a missing collection
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
        return true;
      default:
        return false;
    }
  }
  if (error.domain == G_IO_ERROR) {
    // Cancelled: the vault gave up waiting. Timed out: a D-Bus call went unanswered.
    return error.code == G_IO_ERROR_CANCELLED || error.code == G_IO_ERROR_TIMED_OUT ||
           error.code == G_IO_ERROR_CLOSED || error.code == G_IO_ERROR_CONNECTION_CLOSED;
  }
  return false;
}

CredentialError map_error(const GError& error) {
  std::string detail = error.message != nullptr ? error.message : "unknown error";
  if (is_unreachable(error)) return CredentialError::no_storage_access(std::move(detail));
  return CredentialError::platform_failure(std::move(detail));
}

constexpr const char* kLockedDetail = "the collection holding the credential is locked";

// One store call's GCancellable, handed to the caller's Cancellation for as long as it lives.
class CallCancellable {
 public:
  explicit CallCancellable(Cancellation& cancellation)
      : cancellation_(cancellation), cancellable_(g_cancellable_new()) {
    GCancellable* cancellable = cancellable_.get();
    cancellation_.set_interrupt([cancellable] { g_cancellable_cancel(cancellable); });
  }
  CallCancellable(const CallCancellable&) = delete;
  CallCancellable& operator=(const CallCancellable&) = delete;
  // Unhooked before the object goes, so a late cancel never touches a freed one.
  ~CallCancellable() { cancellation_.set_interrupt({}); }

  [[nodiscard]] GCancellable* get() const { return cancellable_.get(); }

 private:
  Cancellation& cancellation_;
  GObjectPtr<GCancellable> cancellable_;
};

// The session bus's Secret Service; any failure to reach it is a lack of access.
Result<ServicePtr, CredentialError> connect(GCancellable* cancellable) {
  GError* raw_error = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &raw_error));
  ErrorPtr error(raw_error);
  if (error) {
    return CredentialError::no_storage_access(error->message != nullptr ? error->message
                                                                        : "no session bus");
  }
  if (!service) return CredentialError::no_storage_access("no Secret Service");
  return service;
}

AttributesPtr target_attributes(const std::string& target) {
  return AttributesPtr(
      secret_attributes_build(credential_schema(), kTargetKey, target.c_str(), nullptr));
}

// Workaround for libsecret 0.20.5 with gnome-keyring 42 (Debian bookworm): when a call waiting
// at an unlock prompt is cancelled, libsecret dismisses the prompt, gnome-keyring-daemon ends
// itself on that dismissal, and the libsecret call never returns (GIO logs "g_task_return_error:
// assertion 'error != NULL' failed"). So a locked collection could neither be given up on nor
// left without losing the user's keyring daemon. Unlocking is therefore done here over D-Bus,
// and a prompt given up on is left on screen instead: the user may still answer it, and the next
// call then finds the collection unlocked. libsecret is only asked about unlocked items. Remove
// once both return from a cancelled prompt.
constexpr const char* kSecretsPath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
constexpr std::string_view kNoPromptPath = "/";
constexpr const char* kDefaultAlias = "default";
constexpr const char* kPromptAbandonedDetail = "the unlock prompt got no answer in time";

using VariantPtr = GLibPtr<GVariant, &g_variant_unref>;

struct PromptWait {
  GMainLoop* loop = nullptr;
  bool completed = false;
  bool dismissed = true;
};

void on_prompt_completed(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                         const gchar* /*interface*/, const gchar* /*signal*/, GVariant* args,
                         gpointer data) {
  auto* wait = static_cast<PromptWait*>(data);
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(bv)"))) return;
  gboolean dismissed = TRUE;
  g_variant_get(args, "(bv)", &dismissed, nullptr);
  wait->completed = true;
  wait->dismissed = dismissed != FALSE;
  g_main_loop_quit(wait->loop);
}

gboolean on_prompt_cancelled(GCancellable* /*cancellable*/, gpointer data) {
  g_main_loop_quit(static_cast<PromptWait*>(data)->loop);
  return G_SOURCE_REMOVE;
}

// Shows the service's prompt at `prompt` and waits for the user's answer or the cancel.
Result<void, CredentialError> run_prompt(GDBusConnection* bus, const char* name, const char* prompt,
                                         GCancellable* cancellable) {
  // The answer is a signal: wait for it on a context of this thread's own.
  g_autoptr(GMainContext) context = g_main_context_new();
  g_main_context_push_thread_default(context);
  g_autoptr(GMainLoop) loop = g_main_loop_new(context, FALSE);
  PromptWait wait;
  wait.loop = loop;
  // Subscribed before the prompt is shown, so a quick answer is not missed.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus, name, kPromptInterface, "Completed", prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &on_prompt_completed, &wait, nullptr);
  g_autoptr(GSource) cancelled = g_cancellable_source_new(cancellable);
  g_source_set_callback(cancelled, G_SOURCE_FUNC(&on_prompt_cancelled), &wait, nullptr);
  g_source_attach(cancelled, context);

  GError* raw_error = nullptr;
  // No parent window to name: the prompt stands on its own.
  VariantPtr shown(g_dbus_connection_call_sync(
      bus, name, prompt, kPromptInterface, "Prompt", g_variant_new("(s)", ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &raw_error));
  ErrorPtr error(raw_error);
  if (!error) g_main_loop_run(wait.loop);

  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_source_destroy(cancelled);
  g_main_context_pop_thread_default(context);

  if (error) return map_error(*error);
  // Given up on: the prompt stays for the user to answer (see above).
  if (!wait.completed) return CredentialError::no_storage_access(kPromptAbandonedDetail);
  if (wait.dismissed) return CredentialError::no_storage_access(kLockedDetail);
  return {};
}

// Unlocks the objects at `paths`, prompting the user where the service asks to.
Result<void, CredentialError> unlock(SecretService* service, const std::vector<std::string>& paths,
                                     GCancellable* cancellable) {
  GDBusProxy* proxy = G_DBUS_PROXY(service);
  GDBusConnection* bus = g_dbus_proxy_get_connection(proxy);
  const char* name = g_dbus_proxy_get_name(proxy);
  GVariantBuilder objects;
  g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
  for (const auto& path : paths) g_variant_builder_add(&objects, "o", path.c_str());
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus, name, kSecretsPath, kServiceInterface, "Unlock", g_variant_new("(ao)", &objects),
      G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return map_error(*error);
  const gchar* prompt = nullptr;
  g_variant_get(reply.get(), "(@ao&o)", nullptr, &prompt);
  if (prompt == nullptr || kNoPromptPath == prompt) return {};
  return run_prompt(bus, name, prompt, cancellable);
}

Result<ItemListPtr, CredentialError> search(SecretService* service, const std::string& target,
                                            SecretSearchFlags flags, GCancellable* cancellable) {
  auto attributes = target_attributes(target);
  GError* raw_error = nullptr;
  ItemListPtr items(secret_service_search_sync(service, nullptr, attributes.get(), flags,
                                               cancellable, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return map_error(*error);
  return items;
}

std::vector<std::string> locked_paths(GList* items) {
  std::vector<std::string> paths;
  for (GList* item = items; item != nullptr; item = item->next) {
    if (secret_item_get_locked(SECRET_ITEM(item->data))) {
      paths.emplace_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item->data)));
    }
  }
  return paths;
}

// The items stored under `target`, unlocked where the user allows it (it may prompt). Matched
// by the target alone: gnome-keyring does not match the schema name of a locked item, and a
// locked entry must read as "no access", not as "nothing stored".
Result<ItemListPtr, CredentialError> find_items(SecretService* service, const std::string& target,
                                                SecretSearchFlags flags,
                                                GCancellable* cancellable) {
  auto items = search(service, target, flags, cancellable);
  if (!items.ok()) return items;
  const auto locked = locked_paths(items.value().get());
  if (locked.empty()) return items;
  auto unlocked = unlock(service, locked, cancellable);
  if (!unlocked.ok()) return unlocked.error();
  // Asked again: the first answer's items still hold their locked state and no secrets.
  items = search(service, target, flags, cancellable);
  if (!items.ok()) return items;
  // Still locked: the unlock was refused, so the stored value cannot be reached.
  if (!locked_paths(items.value().get()).empty()) {
    return CredentialError::no_storage_access(kLockedDetail);
  }
  return items;
}

// Unlocks the default collection before a write, so libsecret never prompts by itself. Without a
// default collection the write goes on and fails there, as it always has.
Result<void, CredentialError> unlock_default_collection(SecretService* service,
                                                        GCancellable* cancellable) {
  GError* raw_error = nullptr;
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service, kDefaultAlias, SECRET_COLLECTION_NONE, cancellable, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return map_error(*error);
  if (!collection || !secret_collection_get_locked(collection.get())) return {};
  return unlock(service,
                {std::string(g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get())))},
                cancellable);
}

}  // namespace

Result<SecretBytes, CredentialError> SecretCredentialStore::read(std::string_view target_name,
                                                                 Cancellation& cancellation) {
  const CallCancellable cancellable(cancellation);
  auto service = connect(cancellable.get());
  if (!service.ok()) return service.error();
  auto items = find_items(service.value().get(), std::string(target_name),
                          SECRET_SEARCH_LOAD_SECRETS, cancellable.get());
  if (!items.ok()) return items.error();
  GList* first = items.value().get();
  if (first == nullptr) return CredentialError::no_entry();
  ValuePtr value(secret_item_get_secret(SECRET_ITEM(first->data)));
  if (!value) return CredentialError::platform_failure("the Secret Service gave no secret");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return SecretBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length));
}

Result<void, CredentialError> SecretCredentialStore::write(const CredentialAttributes& attributes,
                                                           std::span<const std::uint8_t> secret,
                                                           Cancellation& cancellation) {
  const CallCancellable cancellable(cancellation);
  auto service = connect(cancellable.get());
  if (!service.ok()) return service.error();
  auto unlocked = unlock_default_collection(service.value().get(), cancellable.get());
  if (!unlocked.ok()) return unlocked.error();
  AttributesPtr item_attributes(secret_attributes_build(
      credential_schema(), kTargetKey, attributes.target_name.c_str(), kUserKey,
      attributes.user_name.c_str(), kServiceKey, attributes.service.c_str(), nullptr));
  // secret_value_new copies into libsecret's own wiped memory; an empty secret still needs a
  // valid pointer.
  static constexpr gchar kEmpty[] = "";
  const gchar* data = secret.empty() ? kEmpty : reinterpret_cast<const gchar*>(secret.data());
  ValuePtr value(secret_value_new(data, static_cast<gssize>(secret.size()), kSecretContentType));
  GError* raw_error = nullptr;
  // Replaces an item with the same attributes rather than adding a second one.
  const gboolean stored = secret_service_store_sync(
      service.value().get(), credential_schema(), item_attributes.get(), SECRET_COLLECTION_DEFAULT,
      attributes.target_name.c_str(), value.get(), cancellable.get(), &raw_error);
  ErrorPtr error(raw_error);
  if (error) return map_error(*error);
  if (!stored)
    return CredentialError::platform_failure("the Secret Service did not store the item");
  return {};
}

Result<void, CredentialError> SecretCredentialStore::remove(std::string_view target_name,
                                                            Cancellation& cancellation) {
  const CallCancellable cancellable(cancellation);
  auto service = connect(cancellable.get());
  if (!service.ok()) return service.error();
  auto items = find_items(service.value().get(), std::string(target_name), SECRET_SEARCH_ALL,
                          cancellable.get());
  if (!items.ok()) return items.error();
  if (items.value() == nullptr) return CredentialError::no_entry();
  for (GList* item = items.value().get(); item != nullptr; item = item->next) {
    GError* raw_error = nullptr;
    const gboolean deleted =
        secret_item_delete_sync(SECRET_ITEM(item->data), cancellable.get(), &raw_error);
    ErrorPtr error(raw_error);
    if (error) return map_error(*error);
    if (!deleted) return CredentialError::platform_failure("the Secret Service kept the item");
  }
  return {};
}

}  // namespace tavlo::platform
