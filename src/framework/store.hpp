#pragma once

// Key/value store files in the application data directory. A page loads a store by its relative
// path and gets a resource id; the data lives in memory and is written back (temporary file, then
// rename) after a short debounce, on an explicit save and when the application exits.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/plugin.hpp"

namespace tavlo::framework {

// How long after the last change an automatically saved store is written.
inline constexpr std::chrono::milliseconds kStoreAutoSaveDebounce{100};
// The longest debounce a page may ask for; the exit flush writes whatever is still waiting.
inline constexpr std::chrono::milliseconds kStoreAutoSaveMaxDelay = std::chrono::hours(24);

// The most one value may take as JSON text. The largest values the client keeps are the
// composer's drafts and outbox items: a 4,096-character body (24 KiB even with every character
// escaped), a format of at most 60 blocks and 200 entities (about 15 KiB) and at most 10 media
// records, each open to extra fields, with signed URLs and a waveform (about 10 KiB each), so
// about 150 KiB at worst. 1 MiB leaves room for what the service adds to those records and still
// bounds a file that is rewritten after every change.
inline constexpr std::size_t kStoreValueLimit = 1024 * 1024;

// Writes a whole store file; the default writes a temporary file and renames it into place.
using StoreFileWriter =
    std::function<Result<void>(const std::filesystem::path& path, std::string_view text)>;

// The store's file relative to the data directory, normalised; refused when it would leave it,
// enter the web engine's directory, hold a control character or look like a temporary file.
[[nodiscard]] Result<std::filesystem::path> store_relative_path(std::string_view path,
                                                                std::string_view command);

// The data of a store file: a JSON object. Empty text is an empty store; anything else that is
// not an object is refused, so a damaged file is never silently replaced.
[[nodiscard]] Result<Json> parse_store_text(std::string_view text, std::string_view path);

class StorePlugin final : public Plugin {
 public:
  StorePlugin();
  explicit StorePlugin(StoreFileWriter writer);
  StorePlugin(const StorePlugin&) = delete;
  StorePlugin& operator=(const StorePlugin&) = delete;
  ~StorePlugin() override;

  [[nodiscard]] std::string_view name() const override { return "store"; }
  Result<void> initialize(App& app) override;
  void on_exit(App& app) override;
  bool handle(App& app, const Invocation& invocation) override;

  // Releases a store's resource id, writing its pending changes first; false for an unknown id.
  bool close(std::uint64_t rid);

  // Stops the autosave timer and writes every store with unsaved changes.
  void flush();

 private:
  class Store;
  struct Pending {
    std::shared_ptr<Store> store;
    std::chrono::steady_clock::time_point due;
  };

  Result<Json> run(const Invocation& invocation);
  Result<Json> load(const Json& args, std::string_view command);
  Result<std::shared_ptr<Store>> store_of(const Json& args, std::string_view command);
  void changed(const std::shared_ptr<Store>& store);
  void schedule(const std::shared_ptr<Store>& store, std::chrono::milliseconds delay);
  void timer_loop();
  void stop_timer();

  StoreFileWriter writer_;
  std::filesystem::path data_dir_;
  std::string data_dir_error_;

  std::mutex resources_mutex_;
  std::map<std::uint64_t, std::shared_ptr<Store>> stores_;
  std::map<std::filesystem::path, std::uint64_t> rids_by_path_;
  std::uint64_t next_rid_ = 1;

  std::mutex timer_mutex_;
  std::condition_variable timer_wake_;
  std::vector<Pending> pending_;
  bool stopping_ = false;
  std::thread timer_;
};

}  // namespace tavlo::framework
