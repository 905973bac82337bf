/*
 * Gets the content-blocking rules compiled by WebKit through asynchronous calls. A save or load
 * puts its state on the heap as a Call, the matching callback takes it back, and finish() records
 * the filter or the failure text before telling the caller with a bool. compile_content_rules()
 * gives such a store to framework::obtain_rule_list() and passes on the filter the store ends up
 * holding, or null.
 */
#include "platform/linux/content_rules.hpp"

#include <cstdio>
#include <memory>
#include <utility>

namespace tavlo::platform {

// A link's ping would tell whichever server it names that the user clicked the link.
const std::string_view kContentRules =
    R"([{"trigger": {"url-filter": ".*", "resource-type": ["ping"]}, "action": {"type": "block"}}])";

// State of one operation in flight, with its own reference to the filter store. `owner` is a plain
// pointer, so the WebKitRuleListStore must outlive the operation.
struct WebKitRuleListStore::Call {
  WebKitRuleListStore* owner;
  GObjectPtr<WebKitUserContentFilterStore> store;
  Done done;
};

void WebKitRuleListStore::save(const std::filesystem::path& dir, const std::string& id,
                               std::string_view rules, Done done) {
  auto* call = new Call{
      this,
      GObjectPtr<WebKitUserContentFilterStore>(webkit_user_content_filter_store_new(dir.c_str())),
      std::move(done)};
  // g_bytes_new copies the text, so `rules` need not stay valid until the save ends.
  g_autoptr(GBytes) source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(call->store.get(), id.c_str(), source, nullptr,
                                        &WebKitRuleListStore::on_saved, call);
}

void WebKitRuleListStore::load(const std::filesystem::path& dir, const std::string& id, Done done) {
  auto* call = new Call{
      this,
      GObjectPtr<WebKitUserContentFilterStore>(webkit_user_content_filter_store_new(dir.c_str())),
      std::move(done)};
  webkit_user_content_filter_store_load(call->store.get(), id.c_str(), nullptr,
                                        &WebKitRuleListStore::on_loaded, call);
}

void WebKitRuleListStore::on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  // Takes ownership back from the raw pointer, so the Call is freed on return, after `done` has
  // run.
  const std::unique_ptr<Call> call(static_cast<Call*>(data));
  g_autoptr(GError) error = nullptr;
  ContentRulesPtr rules(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  call->owner->finish(std::move(rules), error, call->done);
}

void WebKitRuleListStore::on_loaded(GObject* store, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Call> call(static_cast<Call*>(data));
  g_autoptr(GError) error = nullptr;
  ContentRulesPtr rules(webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  call->owner->finish(std::move(rules), error, call->done);
}

void WebKitRuleListStore::finish(ContentRulesPtr rules, GError* error, const Done& done) {
  const bool held = rules != nullptr;
  // The result is stored before `done` runs, because `done` may read it at once through take() or
  // last_failure(). A failure leaves an earlier filter in place.
  if (held) {
    held_ = std::move(rules);
  } else {
    last_failure_ = error != nullptr ? error->message : "no reason given";
  }
  done(held);
}

framework::PrivateRuleStore compile_content_rules(const std::string& cache_dir,
                                                  std::string_view application_id,
                                                  RulesReady ready) {
  auto store = std::make_shared<WebKitRuleListStore>();
  framework::RuleListPlaces places{cache_dir, g_get_tmp_dir(),
                                   std::string(application_id) + "-content-rules-"};
  // The callback holds its own reference to the store, so the filter and the failure text can
  // still be read when it runs.
  return framework::obtain_rule_list(
      store, std::move(places), std::string(kContentRules),
      [store, ready = std::move(ready)](bool held) {
        if (!held) {
          std::fprintf(stderr, "tavlo: the engine's content rules did not compile: %s\n",
                       store->last_failure().c_str());
        }
        ready(store->take());
      });
}

}  // namespace tavlo::platform
