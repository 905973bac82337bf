#include "platform/linux/secret_credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <string>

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

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
  // libsecret keeps the secret in non-pageable memory and wipes it when the last ref goes.
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, TableUnref>;

struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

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
        return true;
      default:
        return false;
    }
  }
  if (error.domain == G_IO_ERROR) {
    return error.code == G_IO_ERROR_CANCELLED || error.code == G_IO_ERROR_CLOSED ||
           error.code == G_IO_ERROR_CONNECTION_CLOSED;
  }
  return false;
}

CredentialError map_error(const GError& error) {
  std::string detail = error.message != nullptr ? error.message : "unknown error";
  if (is_unreachable(error)) return CredentialError::no_storage_access(std::move(detail));
  return CredentialError::platform_failure(std::move(detail));
}

constexpr const char* kLockedDetail = "the collection holding the credential is locked";

// The session bus's Secret Service; any failure to reach it is a lack of access.
StoreResult<ServicePtr> connect() {
  GError* raw_error = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw_error));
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

// The items stored under `target`, unlocked where the service allows it (it may prompt). Matched
// by the target alone: gnome-keyring does not match the schema name of a locked item, and a
// locked entry must read as "no access", not as "nothing stored".
StoreResult<ItemListPtr> find_items(SecretService* service, const std::string& target,
                                    SecretSearchFlags flags) {
  auto attributes = target_attributes(target);
  GError* raw_error = nullptr;
  ItemListPtr items(secret_service_search_sync(
      service, nullptr, attributes.get(),
      static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), nullptr, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return map_error(*error);
  for (GList* item = items.get(); item != nullptr; item = item->next) {
    // Still locked: the unlock was refused, so the stored value cannot be reached.
    if (secret_item_get_locked(SECRET_ITEM(item->data))) {
      return CredentialError::no_storage_access(kLockedDetail);
    }
  }
  return items;
}

}  // namespace

StoreResult<SecretBytes> SecretCredentialStore::read(std::string_view target_name) {
  auto service = connect();
  if (!service.ok()) return service.error();
  auto items =
      find_items(service.value().get(), std::string(target_name), SECRET_SEARCH_LOAD_SECRETS);
  if (!items.ok()) return items.error();
  GList* first = items.value().get();
  if (first == nullptr) return CredentialError::no_entry();
  ValuePtr value(secret_item_get_secret(SECRET_ITEM(first->data)));
  if (!value) return CredentialError::platform_failure("the Secret Service gave no secret");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return SecretBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length));
}

StoreResult<Done> SecretCredentialStore::write(const CredentialAttributes& attributes,
                                               std::span<const std::uint8_t> secret) {
  auto service = connect();
  if (!service.ok()) return service.error();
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
      attributes.target_name.c_str(), value.get(), nullptr, &raw_error);
  ErrorPtr error(raw_error);
  if (error) return map_error(*error);
  if (!stored)
    return CredentialError::platform_failure("the Secret Service did not store the item");
  return Done{};
}

StoreResult<Done> SecretCredentialStore::remove(std::string_view target_name) {
  auto service = connect();
  if (!service.ok()) return service.error();
  auto items = find_items(service.value().get(), std::string(target_name), SECRET_SEARCH_ALL);
  if (!items.ok()) return items.error();
  if (items.value() == nullptr) return CredentialError::no_entry();
  for (GList* item = items.value().get(); item != nullptr; item = item->next) {
    GError* raw_error = nullptr;
    const gboolean deleted = secret_item_delete_sync(SECRET_ITEM(item->data), nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (error) return map_error(*error);
    if (!deleted) return CredentialError::platform_failure("the Secret Service kept the item");
  }
  return Done{};
}

}  // namespace tavlo::platform
