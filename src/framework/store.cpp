/*
 * Serves key-value stores kept as JSON files in the application data directory. Loading a file
 * gives the page a number for a shared Store; later commands find the store by that number and
 * work on its data in memory. Commands that alter the data go through changed(), which marks it
 * unsaved and, with autosave on, queues a delayed write for the one timer thread. Closing a store
 * and flushing at exit write what is still unsaved. Nested locks are taken in the order resources,
 * save, data, and the timer lock is let go before a store is written.
 */
#include "framework/store.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/command_args.hpp"
#include "framework/json_input.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kPathOutsideDataDir =
    "a store path must name a file inside the application data directory";
constexpr std::string_view kPathInWebEngineDir =
    "a store path may not point into the web engine's directory";
constexpr std::string_view kPathWithControlCharacter =
    "a store path may not contain control characters";
constexpr std::string_view kPathLikeTemporary =
    "a store path may not take the name of a temporary file";
constexpr std::string_view kAutoSaveExpected = "a boolean or a number of milliseconds";

// `path` is the path relative to the data directory, so the message does not show where that
// directory is.
std::string damaged_text(std::string_view path, std::string_view why) {
  std::string text = "the store file ";
  text.append(path).append(" is damaged (").append(why).append(") and was left untouched");
  return text;
}

std::string invalid_rid_text(std::uint64_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

// IfChanged skips a store without unsaved changes. Always serves the page's own "save", which
// thereby creates the file even when a new store holds nothing but its defaults.
enum class Write { Always, IfChanged };

bool is_control(char c) {
  // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for control
  // characters without the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// ASCII case is ignored: the data directory may sit on a file system that ignores it.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  // Given both ends, std::equal is false for names of different length instead of reading past the
  // shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// A value of `key` that would make the store file too big to keep rewriting: refused whole.
Result<void> check_value_size(const Json& value, std::string_view key, std::string_view arg,
                              std::string_view command) {
  // Measured as the compact JSON that save() writes, quotes included: the text abc counts 5 bytes.
  // Invalid UTF-8 is replaced, where the default handler would throw.
  const auto size = value.dump(-1, ' ', false, Json::error_handler_t::replace).size();
  if (size <= kStoreValueLimit) return {};
  return fail(invalid_args_text(
      arg, command,
      "the value of `" + std::string(key) + "` takes " + std::to_string(size) +
          " bytes as JSON, more than the store's limit of " + std::to_string(kStoreValueLimit)));
}

// What the file holds now: nullopt when there is no file yet.
Result<std::optional<Json>> read_store_file(const std::filesystem::path& file,
                                            std::string_view relative) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  // Tested before `error`, because a missing file may set that as well; a missing parent directory
  // also counts as no file yet.
  if (status.type() == std::filesystem::file_type::not_found) return std::optional<Json>{};
  if (error) {
    return fail("cannot read the store file " + std::string(relative) + ": " + error.message());
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return fail("the store path " + std::string(relative) + " is not a file");
  }
  const auto text = TRY(read_file(file));
  return std::optional<Json>{TRY(parse_store_text(text, relative))};
}

}  // namespace

// Works on the text of the path alone and returns it normalised, so different spellings of one
// file share a store: "a/../b.json" becomes "b.json". The result serves both as the key of the
// open stores and as the part appended to the data directory.
Result<std::filesystem::path> store_relative_path(std::string_view path, std::string_view command) {
  const auto refuse = [&](std::string_view reason = kPathOutsideDataDir) {
    return fail(invalid_args_text("path", command, reason));
  };
  if (path.empty()) return refuse();
  // NUL included: the file system would cut the name there.
  if (std::any_of(path.begin(), path.end(), is_control)) return refuse(kPathWithControlCharacter);
  const std::filesystem::path given{std::string(path)};
  // Appending a path that has a root would replace the data directory instead of extending it.
  if (given.has_root_path()) return refuse();
  const auto normal = given.lexically_normal();
  // "sub/" has no file name, and "sub/.." normalises to ".", the data directory itself.
  if (normal.empty() || !normal.has_filename() || normal == ".") return refuse();
  // Checked after normalising, when only steps that really lead out are left: "a/../../b" has
  // become "../b".
  for (const auto& part : normal) {
    if (part == "..") return refuse();
  }
  // Only the first component matters, since the engine's directory lies directly in the data
  // directory; the same name deeper down is allowed.
  if (same_name_ignoring_case(normal.begin()->string(), kWebEngineDataDir)) {
    return refuse(kPathInWebEngineDir);
  }
  // Such a file would be taken for a crashed write's leftover and removed at the next start.
  if (temporary_writer(normal.filename().string())) return refuse(kPathLikeTemporary);
  return normal;
}

Result<Json> parse_store_text(std::string_view text, std::string_view path) {
  // An empty or blank file is an empty store, not a damaged one; all_of is true for a text of no
  // characters.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; })) {
    return Json::object();
  }
  auto data = parse_json_input(text);
  if (!data) return fail(damaged_text(path, data.error()));
  if (!data->is_object()) return fail(damaged_text(path, "not a JSON object"));
  return data;
}

// One loaded store file. Commands change it on the main thread; the autosave timer writes it.
class StorePlugin::Store {
 public:
  // data_ is copied from the member defaults_, not from the parameter, which has been moved from
  // by then. This relies on defaults_ being declared before data_.
  Store(std::filesystem::path file, std::string relative, Json defaults,
        std::optional<std::chrono::milliseconds> auto_save, StoreFileWriter writer)
      : file_(std::move(file)),
        relative_(std::move(relative)),
        defaults_(std::move(defaults)),
        auto_save_(auto_save),
        writer_(std::move(writer)),
        data_(defaults_) {}

  [[nodiscard]] std::optional<std::chrono::milliseconds> auto_save() const { return auto_save_; }

  // Reads the file over the defaults; a damaged file fails and changes nothing.
  Result<void> load() {
    // A write in flight lands first, so what is read is what was last saved.
    std::lock_guard save_lock(save_mutex_);
    // Read before the data is touched, so a failure returns with the store as it was.
    const auto stored = TRY(read_store_file(file_, relative_));
    std::lock_guard lock(data_mutex_);
    data_ = defaults_;
    if (stored) {
      // Only top-level keys are merged: defaults {"a":1,"b":{"x":1}} and a file {"b":{"y":2}} give
      // {"a":1,"b":{"y":2}}. A default whose key was deleted or cleared therefore comes back on
      // the next load.
      for (const auto& [key, value] : stored->items()) data_[key] = value;
    }
    // What was just read counts as saved. Changes not yet written are dropped by a reload, and an
    // autosave still queued for them finds nothing to do.
    saved_generation_ = generation_;
    return {};
  }

  // Runs `action` on the data under the lock; changes are announced by touch().
  template <typename F>
  auto with_data(F&& action) {
    // The `auto` return type makes the result a copy, so no reference into data_ leaves the lock.
    std::lock_guard lock(data_mutex_);
    return action(data_);
  }
  // Call this after the change, not before. A save in between then costs one extra write at worst;
  // with the order turned round it could record the new generation as saved while writing the old
  // data.
  void touch() {
    std::lock_guard lock(data_mutex_);
    ++generation_;
  }

  void reset() {
    std::lock_guard lock(data_mutex_);
    data_ = defaults_;
    // changed() raises the number again afterwards, which does no harm: only its difference from
    // saved_generation_ counts.
    ++generation_;
  }

  Result<void> save(Write when) {
    // One write at a time, so an older snapshot never lands after a newer one.
    std::lock_guard save_lock(save_mutex_);
    std::string text;
    std::uint64_t generation = 0;
    {
      // The data lock covers only the snapshot, so commands can go on while the disk is written.
      std::lock_guard lock(data_mutex_);
      if (when == Write::IfChanged && generation_ == saved_generation_) return {};
      text = data_.dump(-1, ' ', false, Json::error_handler_t::replace);
      // Remembered with the text: if a change raises the number from 5 to 6 during the write, 5 is
      // recorded as saved and the store still counts as changed.
      generation = generation_;
    }
    // A failed write returns here with saved_generation_ as it was, so a later IfChanged save
    // tries again.
    TRY_VOID(writer_(file_, text));
    std::lock_guard lock(data_mutex_);
    saved_generation_ = std::max(saved_generation_, generation);
    return {};
  }

 private:
  const std::filesystem::path file_;
  const std::string relative_;
  const Json defaults_;
  const std::optional<std::chrono::milliseconds> auto_save_;
  const StoreFileWriter writer_;

  // Held for a whole read or write of the file, and taken before data_mutex_ where both are
  // needed.
  std::mutex save_mutex_;
  std::mutex data_mutex_;
  Json data_;
  // Counts changes; the store has unsaved ones while this differs from saved_generation_.
  std::uint64_t generation_ = 0;
  std::uint64_t saved_generation_ = 0;
};

StorePlugin::StorePlugin() : StorePlugin(write_file_atomically) {}

StorePlugin::StorePlugin(StoreFileWriter writer) : writer_(std::move(writer)) {}

StorePlugin::~StorePlugin() {
  // The timer thread uses this object and has to be joined before the members go. After on_exit()
  // this is a second pass that writes only what is still unsaved.
  flush();
}

Result<void> StorePlugin::initialize(App& app) {
  // Without a data directory only the stores fail; the application still starts.
  if (auto dir = app_data_dir(app.config().identifier)) {
    data_dir_ = std::move(dir.value());
    // Writes killed before their rename leave temporaries that nothing else would remove.
    remove_stale_temporaries(data_dir_);
  } else {
    // Kept for load(), which answers every otherwise valid request with it.
    data_dir_error_ = dir.error();
  }
  return {};
}

void StorePlugin::on_exit(App& /*app*/) {
  flush();
}

bool StorePlugin::handle(App& /*app*/, const Invocation& invocation) {
  static constexpr std::string_view kCommands[] = {
      "load",  "get_store", "get",    "set",     "has",    "delete", "clear",
      "reset", "keys",      "values", "entries", "length", "reload", "save"};
  // run() takes whatever matches none of its branches for "save", so a name added to this list
  // needs its own branch there.
  if (std::find(std::begin(kCommands), std::end(kCommands), invocation.command) ==
      std::end(kCommands)) {
    return false;
  }
  invocation.responder.answer(run(invocation));
  return true;
}

Result<Json> StorePlugin::run(const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto& args = invocation.args;
  if (command == "load") return load(args, command);
  // Answers null when the file is not open; it does not open it.
  if (command == "get_store") {
    const auto path =
        TRY(store_relative_path(TRY(required_string(args, "path", command)), command));
    std::lock_guard lock(resources_mutex_);
    const auto found = rids_by_path_.find(path);
    return found == rids_by_path_.end() ? Json(nullptr) : Json(found->second);
  }

  // From here on each command names its store by "rid". The shared pointer keeps the store alive
  // for the whole command, even if it is closed meanwhile.
  const auto store = TRY(store_of(args, command));
  if (command == "get") {
    const auto key = TRY(required_string(args, "key", command));
    return store->with_data([&](const Json& data) {
      const auto found = data.find(key);
      // The second element tells a stored null, [null, true], from a missing key, [null, false].
      return found == data.end() ? Json::array({nullptr, false}) : Json::array({*found, true});
    });
  }
  if (command == "has") {
    const auto key = TRY(required_string(args, "key", command));
    return store->with_data([&](const Json& data) { return Json(data.contains(key)); });
  }
  if (command == "set") {
    const auto key = TRY(required_string(args, "key", command));
    auto value = TRY(required_value(args, "value", command));
    // Checked before the data is touched, so a value that is too big leaves the old one in place.
    TRY_VOID(check_value_size(value, key, "value", command));
    store->with_data([&](Json& data) { data[key] = std::move(value); });
    changed(store);
    return Json(nullptr);
  }
  if (command == "delete") {
    const auto key = TRY(required_string(args, "key", command));
    const bool existed = store->with_data([&](Json& data) { return data.erase(key) > 0; });
    // Deleting a key that is not there changes nothing and causes no write.
    if (existed) changed(store);
    return Json(existed);
  }
  if (command == "clear") {
    // Removes the defaults too, whereas "reset" brings them back.
    store->with_data([](Json& data) { data = Json::object(); });
    changed(store);
    return Json(nullptr);
  }
  if (command == "reset") {
    store->reset();
    changed(store);
    return Json(nullptr);
  }
  if (command == "keys" || command == "values" || command == "entries") {
    return store->with_data([&](const Json& data) {
      Json list = Json::array();
      for (const auto& [key, value] : data.items()) {
        if (command == "keys") list.push_back(key);
        if (command == "values") list.push_back(value);
        if (command == "entries") list.push_back(Json::array({key, value}));
      }
      return list;
    });
  }
  if (command == "length") {
    return store->with_data([](const Json& data) { return Json(data.size()); });
  }
  if (command == "reload") {
    TRY_VOID(store->load());
    return Json(nullptr);
  }
  // save
  TRY_VOID(store->save(Write::Always));
  return Json(nullptr);
}

// Checks all arguments before it looks for an open store, so bad options fail even for a file that
// is already open. For such a file the options are otherwise ignored: the first opener's defaults
// and autosave delay stay in force.
Result<Json> StorePlugin::load(const Json& args, std::string_view command) {
  const auto path = TRY(store_relative_path(TRY(required_string(args, "path", command)), command));
  std::optional<std::chrono::milliseconds> auto_save = kStoreAutoSaveDebounce;
  Json defaults = Json::object();
  if (const auto options = TRY(optional_object(args, "options", command))) {
    // false turns autosave off, true or null keeps the usual delay, and a whole number from 0 up
    // sets the delay in milliseconds. Negative numbers and fractions are refused.
    if (const auto found = options->find("autoSave"); found != options->end()) {
      if (found->is_boolean()) {
        if (!found->get<bool>()) auto_save.reset();
      } else if (found->is_number_unsigned() ||
                 (found->is_number_integer() && found->get<std::int64_t>() >= 0)) {
        const auto limit = static_cast<std::uint64_t>(kStoreAutoSaveMaxDelay.count());
        // Capped while still unsigned; a huge number converted first could turn into a negative
        // delay.
        auto_save = std::chrono::milliseconds(std::min(found->get<std::uint64_t>(), limit));
      } else if (!found->is_null()) {
        return fail(
            invalid_args_text("options", command, type_mismatch_reason(*found, kAutoSaveExpected)));
      }
    }
    if (auto given = TRY(optional_object(*options, "defaults", command))) {
      for (const auto& [key, value] : given->items()) {
        TRY_VOID(check_value_size(value, key, "options", command));
      }
      defaults = std::move(*given);
    }
  }
  if (!data_dir_error_.empty()) return fail(data_dir_error_);

  // Held until the new store is registered, file read included, so two requests for one path
  // cannot create two stores.
  std::lock_guard lock(resources_mutex_);
  // Every window that opens the same file shares one store, so none overwrites another's keys.
  if (const auto found = rids_by_path_.find(path); found != rids_by_path_.end()) {
    return Json(found->second);
  }
  auto store = std::make_shared<Store>(data_dir_ / path, path.generic_string(), std::move(defaults),
                                       auto_save, writer_);
  // On failure nothing has been registered: the page gets no number for a damaged file, and no
  // later save can overwrite it.
  TRY_VOID(store->load());
  const auto rid = next_rid_++;
  stores_.emplace(rid, std::move(store));
  rids_by_path_.emplace(path, rid);
  return Json(rid);
}

Result<std::shared_ptr<StorePlugin::Store>> StorePlugin::store_of(const Json& args,
                                                                  std::string_view command) {
  const auto rid = TRY(required_u64(args, "rid", command));
  std::lock_guard lock(resources_mutex_);
  const auto found = stores_.find(rid);
  if (found == stores_.end()) return fail(invalid_rid_text(rid));
  return found->second;
}

// To be called after the data was altered. With autosave off the change waits for "save", the
// closing of the store or the exit.
void StorePlugin::changed(const std::shared_ptr<Store>& store) {
  store->touch();
  if (const auto delay = store->auto_save()) schedule(store, *delay);
}

void StorePlugin::schedule(const std::shared_ptr<Store>& store, std::chrono::milliseconds delay) {
  std::unique_lock lock(timer_mutex_);
  // The thread starts with the first change to be autosaved, so a program that makes none runs
  // without it.
  if (!stopping_ && !timer_.joinable()) {
    try {
      timer_ = std::thread([this] { timer_loop(); });
    } catch (const std::system_error&) {
      // No thread for the debounce: write at once rather than not at all.
      lock.unlock();
      (void)store->save(Write::IfChanged);
      return;
    }
  }
  if (stopping_) {
    // After the exit flush nothing else will write: do it now.
    lock.unlock();
    (void)store->save(Write::IfChanged);
    return;
  }
  const auto due = std::chrono::steady_clock::now() + delay;
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& pending) { return pending.store == store; });
  if (found != pending_.end()) {
    // Each change starts the delay afresh: with 100 ms, changes at 0 and 60 ms lead to one write
    // at about 160 ms.
    found->due = due;
  } else {
    pending_.push_back({store, due});
  }
  lock.unlock();
  timer_wake_.notify_all();
}

void StorePlugin::timer_loop() {
  std::unique_lock lock(timer_mutex_);
  while (!stopping_) {
    if (pending_.empty()) {
      timer_wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      continue;
    }
    const auto earliest =
        std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
          return a.due < b.due;
        })->due;
    if (std::chrono::steady_clock::now() < earliest) {
      // May wake early, for a new entry, a moved due time or no reason at all; the loop then works
      // out the earliest time again.
      timer_wake_.wait_until(lock, earliest);
      continue;
    }
    std::vector<std::shared_ptr<Store>> due;
    const auto now = std::chrono::steady_clock::now();
    // Entries leave the queue before they are written, so a change made during the write queues
    // the store anew. The copied pointers keep a store alive that is closed meanwhile.
    std::erase_if(pending_, [&](const Pending& pending) {
      if (pending.due > now) return false;
      due.push_back(pending.store);
      return true;
    });
    // Writing without the lock keeps a slow disk from holding up commands that call schedule().
    lock.unlock();
    // A failed autosave has no one to tell; the store stays unsaved and the next change or the
    // exit flush writes it again.
    for (const auto& store : due) (void)store->save(Write::IfChanged);
    lock.lock();
  }
}

void StorePlugin::stop_timer() {
  {
    // Set under the lock, so the loop cannot check the flag, miss the wake-up and then sleep on.
    std::lock_guard lock(timer_mutex_);
    stopping_ = true;
    // Nothing open is lost by this: flush() goes through all open stores itself.
    pending_.clear();
  }
  timer_wake_.notify_all();
  // Waits for a write in progress. A second call finds nothing to join.
  if (timer_.joinable()) timer_.join();
}

void StorePlugin::flush() {
  // Stopped first, so that a change arriving from now on is written by schedule() itself and does
  // not wait for a thread that has ended.
  stop_timer();
  std::vector<std::shared_ptr<Store>> stores;
  {
    std::lock_guard lock(resources_mutex_);
    // Copied so that the files are written without holding up the lookup of stores.
    for (const auto& [rid, store] : stores_) stores.push_back(store);
  }
  for (const auto& store : stores) (void)store->save(Write::IfChanged);
}

bool StorePlugin::close(std::uint64_t rid) {
  std::shared_ptr<Store> store;
  {
    std::lock_guard lock(resources_mutex_);
    const auto found = stores_.find(rid);
    if (found == stores_.end()) return false;
    store = found->second;
    stores_.erase(found);
    // The path goes together with the number; otherwise the next load of this file would be given
    // a number that names no store.
    std::erase_if(rids_by_path_, [&](const auto& entry) { return entry.second == rid; });
  }
  (void)store->save(Write::IfChanged);
  // True even if the last write failed: the result only says whether the number named a store.
  return true;
}

}  // namespace tavlo::framework
