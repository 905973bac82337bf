#pragma once

// An in-memory CredentialStore: credentials by target name, with a scripted failure for the next
// calls and a record of what was written.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/credential_store.hpp"

namespace tavlo::test_support {

class FakeCredentialStore final : public CredentialStore {
 public:
  struct Stored {
    CredentialAttributes attributes;
    std::vector<std::uint8_t> secret;
  };

  StoreResult<SecretBytes> read(std::string_view target_name) override {
    ++reads;
    if (failure) return *failure;
    auto it = credentials.find(std::string(target_name));
    if (it == credentials.end()) return CredentialError::no_entry();
    return SecretBytes(it->second.secret);
  }

  StoreResult<Done> write(const CredentialAttributes& attributes,
                          std::span<const std::uint8_t> secret) override {
    ++writes;
    if (failure) return *failure;
    credentials[attributes.target_name] = Stored{attributes, {secret.begin(), secret.end()}};
    return Done{};
  }

  StoreResult<Done> remove(std::string_view target_name) override {
    ++removes;
    if (failure) return *failure;
    if (credentials.erase(std::string(target_name)) == 0) return CredentialError::no_entry();
    return Done{};
  }

  // Puts raw secret bytes in place, as another writer might have left them.
  void put_raw(const std::string& target_name, std::vector<std::uint8_t> secret) {
    CredentialAttributes attributes;
    attributes.target_name = target_name;
    credentials[target_name] = Stored{std::move(attributes), std::move(secret)};
  }

  [[nodiscard]] const Stored* find(const std::string& target_name) const {
    auto it = credentials.find(target_name);
    return it == credentials.end() ? nullptr : &it->second;
  }

  std::map<std::string, Stored> credentials;
  // While set, every call fails with it.
  std::optional<CredentialError> failure;
  int reads = 0;
  int writes = 0;
  int removes = 0;
};

}  // namespace tavlo::test_support
