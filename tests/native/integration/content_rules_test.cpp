// The engine's content rules through the real engine: compiled into the cache with the first
// window, the copy another start left taken when the compile fails, and a store of the program's
// own, gone at exit, when the cache cannot serve.

#include "platform/linux/content_rules.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/content_rules.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;

constexpr std::string_view kApplicationId = "uz.tavlo.desktop";
// The engine names a stored list's file after its id.
constexpr std::string_view kStoredListPrefix = "ContentRuleList-";

std::string stored_list_name() {
  return std::string(kStoredListPrefix) + framework::content_rules_id(platform::kContentRules);
}

// Every entry under `dir`, as paths relative to it.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dir, error)) {
    found.push_back(fs::relative(entry.path(), dir).string());
  }
  return found;
}

class ContentRulesProgramTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> start() {
    fs::create_directories(temporary_);
    return std::make_unique<ChildProcess>(
        TAVLO_BINARY, std::vector<std::string>{},
        std::map<std::string, std::string>{{"XDG_DATA_HOME", (scratch_.path() / "data").string()},
                                           {"XDG_CACHE_HOME", cache_home_.string()},
                                           {"TMPDIR", temporary_.string()}});
  }

  testing::ScratchDir scratch_{"tavlo-content-rules"};
  const fs::path cache_home_ = scratch_.path() / "cache";
  const fs::path store_ = cache_home_ / kApplicationId / "webview" / "content-rules";
  const fs::path temporary_ = scratch_.path() / "tmp";
};

TEST_F(ContentRulesProgramTest, TheFirstWindowCompilesTheRulesIntoTheCache) {
  auto program = start();
  EXPECT_TRUE(eventually([&] { return fs::exists(store_ / stored_list_name()); }, 30s))
      << "the store holds " << ::testing::PrintToString(entries(store_));

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for(10s), 0);
  EXPECT_EQ(entries(temporary_), std::vector<std::string>{});
  EXPECT_EQ(program->stderr_text(), "");
}

TEST_F(ContentRulesProgramTest, ACacheThatCannotServeLeavesNothingBehind) {
  // A plain file where the store goes.
  fs::create_directories(store_.parent_path());
  std::ofstream(store_).put('x');
  auto program = start();
  // The rules compiled into a store of the program's own.
  EXPECT_TRUE(eventually(
      [&] {
        for (const auto& entry : entries(temporary_)) {
          if (fs::path(entry).filename() == stored_list_name()) return true;
        }
        return false;
      },
      30s))
      << "the temporary directory holds " << ::testing::PrintToString(entries(temporary_));

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for(10s), 0);
  EXPECT_EQ(entries(temporary_), std::vector<std::string>{});
  EXPECT_EQ(program->stderr_text(), "");
}

// The engine's store, except that compiling into the cache fails, as when another start writes
// into it at the same moment.
class FailingCompile final : public framework::RuleListStore {
 public:
  FailingCompile(std::shared_ptr<platform::WebKitRuleListStore> engine, fs::path cache)
      : engine_(std::move(engine)), cache_(std::move(cache)) {}
  void save(const fs::path& dir, const std::string& id, std::string_view rules,
            Done done) override {
    if (dir == cache_) {
      done(false);
      return;
    }
    engine_->save(dir, id, rules, std::move(done));
  }
  void load(const fs::path& dir, const std::string& id, Done done) override {
    engine_->load(dir, id, std::move(done));
  }

 private:
  std::shared_ptr<platform::WebKitRuleListStore> engine_;
  fs::path cache_;
};

// Runs the main loop until `done` holds.
template <typename Done>
bool run_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Compiles `rules` into the store at `dir` as `id`, as a start of some build would have.
void store_list(const fs::path& dir, const std::string& id, std::string_view rules) {
  auto engine = std::make_shared<platform::WebKitRuleListStore>();
  std::optional<bool> held;
  fs::create_directories(dir);
  engine->save(dir, id, rules, [&held](bool answer) { held = answer; });
  ASSERT_TRUE(run_until([&] { return held.has_value(); }));
  ASSERT_TRUE(*held) << engine->last_failure();
}

class ContentRulesEngineTest : public ::testing::Test {
 protected:
  // Gets the rules with compiling into the cache failing: whether they are held.
  bool obtain_with_failing_compile() {
    fs::create_directories(temporary_);
    std::optional<bool> held;
    private_store_ = framework::obtain_rule_list(
        std::make_shared<FailingCompile>(engine_, store_), {store_, temporary_, "rules-"},
        std::string(platform::kContentRules), [&held](bool answer) { held = answer; });
    EXPECT_TRUE(run_until([&] { return held.has_value(); }));
    return held.value_or(false);
  }

  testing::ScratchDir scratch_{"tavlo-rule-lists"};
  const fs::path store_ = scratch_.path() / "cache";
  const fs::path temporary_ = scratch_.path() / "tmp";
  std::shared_ptr<platform::WebKitRuleListStore> engine_ =
      std::make_shared<platform::WebKitRuleListStore>();
  framework::PrivateRuleStore private_store_;
};

TEST_F(ContentRulesEngineTest, TheCopyAnotherStartLeftServesWhenTheCompileFails) {
  store_list(store_, framework::content_rules_id(platform::kContentRules), platform::kContentRules);

  EXPECT_TRUE(obtain_with_failing_compile()) << engine_->last_failure();
  EXPECT_FALSE(private_store_->has_value()) << "compiled anew instead";
  const platform::ContentRulesPtr rules = engine_->take();
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(std::string(webkit_user_content_filter_get_identifier(rules.get())),
            framework::content_rules_id(platform::kContentRules));
}

TEST_F(ContentRulesEngineTest, AListOtherRulesLeftIsNeverLoaded) {
  // A build that let pings through stored its list under the id the program once used, and
  // under its own rules' id.
  constexpr std::string_view kOtherRules =
      R"([{"trigger": {"url-filter": "^https://nowhere\\.invalid/"}, "action": {"type": "block"}}])";
  store_list(store_, "page-rules", kOtherRules);
  store_list(store_, framework::content_rules_id(kOtherRules), kOtherRules);

  EXPECT_TRUE(obtain_with_failing_compile()) << engine_->last_failure();
  // Compiled from the program's own rules, into a store of its own.
  ASSERT_TRUE(private_store_->has_value()) << "a list found in the cache was taken";
  EXPECT_TRUE(fs::exists((*private_store_)->path() / stored_list_name()));
  EXPECT_NE(engine_->take(), nullptr);
}

}  // namespace
}  // namespace tavlo
