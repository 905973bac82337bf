#pragma once

// The engine's content rules for every page of the program: no hyperlink-auditing ping leaves
// (the engine's own switch for them is deprecated and no longer heeded). Compiled through
// WebKitUserContentFilterStore, in the order framework/content_rules.hpp decides.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/content_rules.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

using ContentRulesPtr = GLibPtr<WebKitUserContentFilter, &webkit_user_content_filter_unref>;

// Where the compiled content rules are kept, under the engine's cache directory.
inline constexpr std::string_view kContentRulesDir = "content-rules";

// The rules' text, in the engine's content-blocker format.
extern const std::string_view kContentRules;

// The engine's store; keeps the list it last held, and the engine's reason when a call failed.
class WebKitRuleListStore final : public framework::RuleListStore {
 public:
  void save(const std::filesystem::path& dir, const std::string& id, std::string_view rules,
            Done done) override;
  void load(const std::filesystem::path& dir, const std::string& id, Done done) override;

  // The list last held, given away.
  [[nodiscard]] ContentRulesPtr take() { return std::move(held_); }
  [[nodiscard]] const std::string& last_failure() const { return last_failure_; }

 private:
  struct Call;
  static void on_saved(GObject* store, GAsyncResult* result, gpointer data);
  static void on_loaded(GObject* store, GAsyncResult* result, gpointer data);
  void finish(ContentRulesPtr rules, GError* error, const Done& done);

  ContentRulesPtr held_;
  std::string last_failure_;
};

// Compiles the rules into the cache's store `cache_dir` in the background, or gets them another
// way (see framework/content_rules.hpp); `ready` gets them on the main loop, or null, with a line
// on standard error, when none could be had. A private store is made in the temporary directory,
// named after `application_id`; the answer is where it is kept, to be emptied at exit.
using RulesReady = std::function<void(ContentRulesPtr)>;
[[nodiscard]] framework::PrivateRuleStore compile_content_rules(const std::string& cache_dir,
                                                                std::string_view application_id,
                                                                RulesReady ready);

}  // namespace tavlo::platform
