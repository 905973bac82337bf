#pragma once

// An in-memory CredentialStore: credentials by target name, with a scripted failure for the next
// calls, a record of what was written, and a gate that holds calls the way a keyring waiting at
// its unlock prompt does, until released or cancelled (or, as a keyring that already had the
// call, carries the call out when it is cancelled there). Thread-safe: the vault calls it from
// its worker thread.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/credential_store.hpp"

namespace tavlo::testing {

inline constexpr const char* kFakeCancelledDetail = "the call was cancelled";

class FakeCredentialStore final : public CredentialStore {
 public:
  struct Stored {
    CredentialAttributes attributes;
    std::vector<std::uint8_t> secret;
  };

  Result<SecretBytes, CredentialError> read(std::string_view target_name,
                                            Cancellation& cancellation) override {
    std::unique_lock lock(mutex_);
    ++reads;
    if (auto stopped = pass_gate(lock, cancellation)) return *stopped;
    if (failure) return *failure;
    auto it = credentials.find(std::string(target_name));
    if (it == credentials.end()) return CredentialError::no_entry();
    return SecretBytes(it->second.secret);
  }

  Result<void, CredentialError> write(const CredentialAttributes& attributes,
                                      std::span<const std::uint8_t> secret,
                                      Cancellation& cancellation) override {
    std::unique_lock lock(mutex_);
    ++writes;
    if (auto stopped = pass_gate(lock, cancellation)) return *stopped;
    if (failure) return *failure;
    credentials[attributes.target_name] = Stored{attributes, {secret.begin(), secret.end()}};
    return {};
  }

  Result<void, CredentialError> remove(std::string_view target_name,
                                       Cancellation& cancellation) override {
    std::unique_lock lock(mutex_);
    ++removes;
    if (auto stopped = pass_gate(lock, cancellation)) return *stopped;
    if (failure) return *failure;
    if (credentials.erase(std::string(target_name)) == 0) return CredentialError::no_entry();
    return {};
  }

  // Calls from now on wait at the gate until open_gate() or their cancellation.
  void close_gate() {
    std::lock_guard lock(mutex_);
    gate_closed_ = true;
  }
  void open_gate() {
    {
      std::lock_guard lock(mutex_);
      gate_closed_ = false;
    }
    gate_.notify_all();
  }
  // Waits until `count` calls have arrived at the closed gate.
  void wait_for_held(int count) {
    std::unique_lock lock(mutex_);
    gate_.wait(lock, [&] { return held_ >= count; });
  }

  // Puts raw secret bytes in place, as another writer might have left them.
  void put_raw(const std::string& target_name, std::vector<std::uint8_t> secret) {
    std::lock_guard lock(mutex_);
    CredentialAttributes attributes;
    attributes.target_name = target_name;
    credentials[target_name] = Stored{std::move(attributes), std::move(secret)};
  }

  [[nodiscard]] const Stored* find(const std::string& target_name) const {
    std::lock_guard lock(mutex_);
    auto it = credentials.find(target_name);
    return it == credentials.end() ? nullptr : &it->second;
  }

  // Calls that reached the closed gate before their cancellation.
  [[nodiscard]] int reached_gate() const {
    std::lock_guard lock(mutex_);
    return reached_gate_;
  }

  [[nodiscard]] int calls() const {
    std::lock_guard lock(mutex_);
    return reads + writes + removes;
  }

  std::map<std::string, Stored> credentials;
  // While set, every call fails with it.
  std::optional<CredentialError> failure;
  // A call cancelled while held at the gate is carried out all the same.
  bool carries_out_cancelled_calls = false;
  int reads = 0;
  int writes = 0;
  int removes = 0;
  int cancelled = 0;

 private:
  // Holds the call while the gate is closed; the no-access failure when it was cancelled there.
  // The Cancellation is never touched with mutex_ held: its interrupt takes mutex_.
  std::optional<CredentialError> pass_gate(std::unique_lock<std::mutex>& lock,
                                           Cancellation& cancellation) {
    // As a real back-end: a call whose cancellation came first fails at once.
    lock.unlock();
    const bool cancelled_before = cancellation.cancelled();
    lock.lock();
    if (cancelled_before) {
      ++cancelled;
      return CredentialError::no_storage_access(kFakeCancelledDetail);
    }
    if (!gate_closed_) return std::nullopt;
    bool interrupted = false;
    lock.unlock();
    cancellation.set_interrupt([this, &interrupted] {
      {
        std::lock_guard inner(mutex_);
        interrupted = true;
      }
      gate_.notify_all();
    });
    lock.lock();
    ++held_;
    ++reached_gate_;
    gate_.notify_all();
    gate_.wait(lock, [&] { return !gate_closed_ || interrupted; });
    --held_;
    lock.unlock();
    cancellation.set_interrupt({});
    lock.lock();
    if (!interrupted || carries_out_cancelled_calls) return std::nullopt;
    ++cancelled;
    return CredentialError::no_storage_access(kFakeCancelledDetail);
  }

  mutable std::mutex mutex_;
  std::condition_variable gate_;
  int reached_gate_ = 0;
  bool gate_closed_ = false;
  int held_ = 0;
};

}  // namespace tavlo::testing
