#pragma once

// Where the web engine's compiled content rules come from. The engine compiles a rule list into a
// store on disk and hands the windows the stored copy. The store lives in the cache, where a later
// start finds it; a cache that cannot serve must not leave the windows without the rules, so a
// store of this process alone is the last resort. Pure over a port of the engine's store, so each
// path is tested without a display.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::framework {

// The id a compiled list is stored under: named by its rules' text, so a list that a build with
// other rules left in the store is never taken for these.
[[nodiscard]] std::string content_rules_id(std::string_view rules);

// The engine's store of compiled rule lists. Each call answers once, on the main loop.
class RuleListStore {
 public:
  RuleListStore() = default;
  RuleListStore(const RuleListStore&) = delete;
  RuleListStore& operator=(const RuleListStore&) = delete;
  virtual ~RuleListStore() = default;

  using Done = std::function<void(bool held)>;
  // Compiles `rules` into the store in `dir` as `id` and holds the compiled list.
  virtual void save(const std::filesystem::path& dir, const std::string& id, std::string_view rules,
                    Done done) = 0;
  // Holds the list stored in `dir` as `id`.
  virtual void load(const std::filesystem::path& dir, const std::string& id, Done done) = 0;
};

enum class RuleListStep { CompileIntoCache, LoadFromCache, CompileIntoPrivateStore };

// The steps tried in turn until one holds the rules. A cache whose store can be written gets them
// compiled; when that fails, another start may have been writing the same rules at that moment,
// and its copy serves. A cache that cannot be written may still hold another start's copy. Last, a
// store of this process alone.
[[nodiscard]] std::vector<RuleListStep> rule_list_steps(bool cache_writable);

// Whether a compiled list can be written into `dir`, made if missing. The engine compiles into a
// temporary file and leaves it behind when it cannot move it into the store, so a store that is
// not a directory, or cannot take a file, is never handed to it.
[[nodiscard]] bool rule_store_writable(const std::filesystem::path& dir);

// A directory of this process alone, removed with everything in it when this object goes.
class PrivateDirectory {
 public:
  // Made under `parent` as `<prefix><pid>-XXXXXX` (make_marked_directory), readable by this user
  // only; empty when it cannot be.
  [[nodiscard]] static std::optional<PrivateDirectory> make(const std::filesystem::path& parent,
                                                            std::string_view prefix);
  PrivateDirectory(PrivateDirectory&& other) noexcept;
  PrivateDirectory& operator=(PrivateDirectory&& other) noexcept;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

struct RuleListPlaces {
  std::filesystem::path cache;  // the store kept across starts
  // Where a store of this process is made when the cache's cannot serve, and its name's start.
  std::filesystem::path private_parent;
  std::string private_prefix;
};

// Where a store of this process is kept once made. Shared by the steps and the one who asked, who
// empties it at exit, even while a step is under way: the program ends without destructors.
using PrivateRuleStore = std::shared_ptr<std::optional<PrivateDirectory>>;

// Gets `rules` held by `store` through the steps above; `done(held)` is called once, on the main
// loop. The private store, when one is made, stays until the answer's owner empties it. First
// removes the private stores that programs killed before emptying them left
// (remove_left_directories).
PrivateRuleStore obtain_rule_list(std::shared_ptr<RuleListStore> store, RuleListPlaces places,
                                  std::string rules, std::function<void(bool held)> done);

}  // namespace tavlo::framework
