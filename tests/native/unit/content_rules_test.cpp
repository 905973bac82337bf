// Where the engine's compiled content rules come from: the id they are stored under, the order of
// the ways to get them, and the stores they may be written into.

#include "framework/content_rules.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app_paths.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo::framework {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRules = R"([{"trigger": {"url-filter": ".*"}}])";

TEST(ContentRules, TheStoredIdIsNamedByTheRulesText) {
  // SHA-256 of "abc" begins ba7816bf8f01cfea.
  EXPECT_EQ(content_rules_id("abc"), "page-rules-ba7816bf8f01cfea");
  EXPECT_EQ(content_rules_id(kRules), content_rules_id(std::string(kRules)));
  EXPECT_NE(content_rules_id(kRules), content_rules_id(std::string(kRules) + " "));
}

// Answers each call at once, as the case says, and notes what was asked.
class FakeRuleListStore final : public RuleListStore {
 public:
  FakeRuleListStore(fs::path cache, bool compile_in_cache, bool load_from_cache,
                    bool compile_privately)
      : cache_(std::move(cache)),
        compile_in_cache_(compile_in_cache),
        load_from_cache_(load_from_cache),
        compile_privately_(compile_privately) {}

  void save(const fs::path& dir, const std::string& id, std::string_view rules,
            Done done) override {
    EXPECT_EQ(id, content_rules_id(kRules));
    EXPECT_EQ(rules, kRules);
    if (dir == cache_) {
      calls.emplace_back("compile in cache");
      done(compile_in_cache_);
      return;
    }
    calls.emplace_back("compile privately");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
    private_dir = dir;
    done(compile_privately_);
  }

  void load(const fs::path& dir, const std::string& id, Done done) override {
    EXPECT_EQ(dir, cache_);
    EXPECT_EQ(id, content_rules_id(kRules));
    calls.emplace_back("load from cache");
    done(load_from_cache_);
  }

  std::vector<std::string> calls;
  fs::path private_dir;

 private:
  fs::path cache_;
  bool compile_in_cache_;
  bool load_from_cache_;
  bool compile_privately_;
};

TEST(ContentRules, EveryWindowGetsTheRulesWhateverTheCache) {
  enum class Cache { Usable, PlainFileInPlace, ParentIsAPlainFile };
  struct Case {
    std::string what;
    Cache cache;
    bool compile_in_cache, load_from_cache, compile_privately;
    std::vector<std::string> calls;
    bool held, private_store;
  };
  const Case cases[] = {
      {"a first start compiles into the cache",
       Cache::Usable,
       true,
       false,
       false,
       {"compile in cache"},
       true,
       false},
      {"a failed compile takes the copy another start left",
       Cache::Usable,
       false,
       true,
       false,
       {"compile in cache", "load from cache"},
       true,
       false},
      {"no copy either: a private store",
       Cache::Usable,
       false,
       false,
       true,
       {"compile in cache", "load from cache", "compile privately"},
       true,
       true},
      {"a plain file where the store goes: its copy cannot be there, a private store",
       Cache::PlainFileInPlace,
       true,
       false,
       true,
       {"load from cache", "compile privately"},
       true,
       true},
      {"the cache itself a plain file",
       Cache::ParentIsAPlainFile,
       true,
       false,
       true,
       {"load from cache", "compile privately"},
       true,
       true},
      {"nothing works",
       Cache::Usable,
       false,
       false,
       false,
       {"compile in cache", "load from cache", "compile privately"},
       false,
       false},
  };
  for (const auto& c : cases) {
    const testing::ScratchDir scratch("content-rules");
    const auto cache_home = scratch.path() / "cache";
    const auto cache = cache_home / "webview" / "content-rules";
    const auto temporary = scratch.path() / "tmp";
    fs::create_directories(temporary);
    if (c.cache == Cache::PlainFileInPlace) {
      fs::create_directories(cache.parent_path());
      std::ofstream(cache).put('x');
    } else if (c.cache == Cache::ParentIsAPlainFile) {
      std::ofstream(cache_home).put('x');
    }
    auto store = std::make_shared<FakeRuleListStore>(cache, c.compile_in_cache, c.load_from_cache,
                                                     c.compile_privately);
    std::optional<bool> held;
    const PrivateRuleStore private_store =
        obtain_rule_list(store, {cache, temporary, "tavlo-rules-"}, std::string(kRules),
                         [&held](bool answer) { held = answer; });

    ASSERT_TRUE(held.has_value()) << c.what;
    EXPECT_EQ(store->calls, c.calls) << c.what;
    EXPECT_EQ(*held, c.held) << c.what;
    ASSERT_NE(private_store, nullptr);
    EXPECT_EQ(private_store->has_value(), c.private_store) << c.what;
    if (*private_store) {
      EXPECT_EQ((*private_store)->path(), store->private_dir) << c.what;
      EXPECT_EQ(store->private_dir.parent_path(), temporary) << c.what;
      EXPECT_TRUE(store->private_dir.filename().string().starts_with("tavlo-rules-")) << c.what;
    }
    // The private store goes when its owner empties it; a failed one at once.
    private_store->reset();
    EXPECT_TRUE(fs::is_empty(temporary)) << c.what;
  }
}

// A program killed while the cache's store could not serve left its private store in the
// temporary folder, and no later start removed it. A start removes those whose program no longer
// runs, as it does an update's trees; a running program's store stays.
TEST(ContentRules, AStartRemovesThePrivateStoresOfProgramsNoLongerRunning) {
  const testing::ScratchDir scratch("rule-stores-left");
  const auto cache = scratch.path() / "cache";
  const auto temporary = scratch.path() / "tmp";
  pid_t ended_pid = 0;
  {
    testing::ChildProcess ended("/bin/sleep", {"600"});
    ended_pid = ended.pid();
    ended.signal(SIGKILL);
    ASSERT_TRUE(ended.wait_for(std::chrono::seconds(60)).has_value());
  }
  const auto ended = std::to_string(ended_pid);
  const auto live = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool kept;
  };
  const std::vector<Case> stores = {
      {"tavlo-rules-" + ended + "-Ab12Cd", false},
      {"tavlo-rules-Xy34Zw", false},  // named before stores were marked with their program
      {"tavlo-rules-" + live + "-Ab12Cd", true},
      {"tavlo-rules-" + live + "-Old123", false},  // a day old: its pid belongs to another now
      // Not a store: other names.
      {"tavlo-rules-notes", true},
      {"other-rules-" + ended + "-Ab12Cd", true},
      {"tavlo-rules-" + ended + "-Ab12Cd.bak", true},
  };
  for (const auto& [name, kept] : stores) {
    fs::create_directories(temporary / name);
    std::ofstream(temporary / name / "ContentRuleList-page-rules") << "compiled";
  }
  fs::last_write_time(
      temporary / ("tavlo-rules-" + live + "-Old123"),
      fs::file_time_type::clock::now() - kStaleTemporaryAge - std::chrono::hours(1));
  // Named as a store but not a directory of its own: a file, a link to someone's folder.
  std::ofstream(temporary / ("tavlo-rules-" + ended + "-file01")) << "a file";
  fs::create_directories(scratch.path() / "elsewhere");
  std::ofstream(scratch.path() / "elsewhere" / "kept.txt") << "kept";
  fs::create_directory_symlink(scratch.path() / "elsewhere",
                               temporary / ("tavlo-rules-" + ended + "-link01"));

  auto store = std::make_shared<FakeRuleListStore>(cache, true, false, false);
  std::optional<bool> held;
  const PrivateRuleStore private_store =
      obtain_rule_list(store, {cache, temporary, "tavlo-rules-"}, std::string(kRules),
                       [&held](bool answer) { held = answer; });
  ASSERT_EQ(held, std::optional<bool>(true));

  for (const auto& [name, kept] : stores) {
    EXPECT_EQ(fs::exists(temporary / name), kept) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(temporary / ("tavlo-rules-" + ended + "-file01")));
  EXPECT_TRUE(fs::is_symlink(temporary / ("tavlo-rules-" + ended + "-link01")));
  EXPECT_TRUE(fs::exists(scratch.path() / "elsewhere" / "kept.txt"));
}

// A store is marked with its program, so a later start can tell whether that program still runs.
TEST(ContentRules, APrivateStoreIsNamedWithItsProgram) {
  const testing::ScratchDir scratch("rule-store-name");
  const auto made = PrivateDirectory::make(scratch.path(), "tavlo-rules-");
  ASSERT_TRUE(made.has_value());
  const auto name = made->path().filename().string();
  ASSERT_TRUE(name.starts_with("tavlo-rules-")) << name;
  EXPECT_EQ(writer_of_marked_tail(std::string_view(name).substr(12)), ::getpid()) << name;
}

TEST(ContentRules, AStoreIsWritableOnlyAsADirectoryThatTakesAFile) {
  const testing::ScratchDir scratch("rule-store");
  const auto missing = scratch.path() / "a" / "b" / "store";
  EXPECT_TRUE(rule_store_writable(missing));
  EXPECT_TRUE(fs::is_directory(missing));
  EXPECT_TRUE(fs::is_empty(missing)) << "the probe is left behind";

  const auto file = scratch.path() / "file";
  std::ofstream(file).put('x');
  EXPECT_FALSE(rule_store_writable(file));
  EXPECT_FALSE(rule_store_writable(file / "store"));

  if (::geteuid() != 0) {  // the superuser writes into any directory
    const auto read_only = scratch.path() / "read-only";
    fs::create_directories(read_only);
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(rule_store_writable(read_only));
    fs::permissions(read_only, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace tavlo::framework
