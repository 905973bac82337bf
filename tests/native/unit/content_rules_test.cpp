// Where the engine's compiled content rules come from: the id they are stored under, the order of
// the ways to get them, and the stores they may be written into.

#include "framework/content_rules.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
