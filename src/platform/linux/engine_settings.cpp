#include "platform/linux/engine_settings.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/linux/rendering_choice.hpp"

namespace tavlo::platform {

// Engine workaround. With no GPU (no usable DRM render node: Xvfb, a virtual machine without 3D)
// WebKitGTK's compositing mode renders through Mesa's software GL, which costs about 150 MiB of
// the process tree and a second of first paint for nothing a single page needs. Render without
// it there; where a GPU exists the engine's default stays. Remove once the engine itself skips
// compositing when its GL is software.
std::optional<WebKitHardwareAccelerationPolicy> choose_rendering_policy() {
  std::vector<DeviceNode> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    nodes.push_back(
        {entry.path().filename().string(), access(entry.path().c_str(), R_OK | W_OK) == 0});
  }
  if (choose_rendering(nodes) == Rendering::EngineDefault) return std::nullopt;
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

void configure_web_context(WebKitWebContext* context) {
  // The engine's memory-pressure defaults stay: a tighter limit checked every few seconds gave back
  // nothing measurable of an idle window and doubled its idle CPU.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

namespace {

constexpr const char* kContentRulesId = "page-rules";
// A link's ping would tell whichever server it names that the user clicked the link.
constexpr std::string_view kContentRules =
    R"([{"trigger": {"url-filter": ".*", "resource-type": ["ping"]}, "action": {"type": "block"}}])";

struct Compilation {
  RulesReady ready;
  GObjectPtr<WebKitUserContentFilterStore> store;
};

void on_rules_loaded(GObject* store, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Compilation> compilation(static_cast<Compilation*>(data));
  g_autoptr(GError) error = nullptr;
  ContentRulesPtr rules(webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  if (!rules) {
    std::fprintf(stderr, "tavlo: the engine's content rules did not compile: %s\n",
                 error != nullptr ? error->message : "no reason given");
  }
  compilation->ready(std::move(rules));
}

void on_rules_saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Compilation> compilation(static_cast<Compilation*>(data));
  ContentRulesPtr rules(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr));
  if (rules) {
    compilation->ready(std::move(rules));
    return;
  }
  // Another start of the program may have been writing the same rules into the store at that
  // moment: the copy it left serves as well.
  auto* loading = compilation.release();
  webkit_user_content_filter_store_load(loading->store.get(), kContentRulesId, nullptr,
                                        &on_rules_loaded, loading);
}

}  // namespace

void compile_content_rules(const std::string& store_dir, RulesReady ready) {
  GObjectPtr<WebKitUserContentFilterStore> store(
      webkit_user_content_filter_store_new(store_dir.c_str()));
  g_autoptr(GBytes) source = g_bytes_new_static(kContentRules.data(), kContentRules.size());
  auto* compilation = new Compilation{std::move(ready), std::move(store)};
  webkit_user_content_filter_store_save(compilation->store.get(), kContentRulesId, source, nullptr,
                                        &on_rules_saved, compilation);
}

void apply_rendering_policy(WebKitSettings* settings,
                            std::optional<WebKitHardwareAccelerationPolicy> policy) {
  if (policy) webkit_settings_set_hardware_acceleration_policy(settings, *policy);
}

}  // namespace tavlo::platform
