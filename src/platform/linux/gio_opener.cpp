/*
 * Launches an application for a URL, either the default handler or the one whose desktop id
 * matches the requested name, and supplies this opener to the framework. Both routes share one
 * launch context, and GIO's failures become error results.
 */
#include "platform/linux/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/linux/engine_allocator.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

// Without a GError the text ends after the URL.
std::string error_text(std::string_view url, GError* error) {
  std::string text = "cannot open " + std::string(url);
  if (error != nullptr) {
    text += ": ";
    text += error->message;
  }
  return text;
}

// Opened applications start with the user's environment, not the engine's allocator settings.
GObjectPtr<GAppLaunchContext> user_launch_context() {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  if (const auto user = user_allocator_tunables()) {
    g_app_launch_context_setenv(context.get(), kAllocatorTunablesVariable, user->c_str());
  } else {
    // A launched application would otherwise inherit this process's value.
    g_app_launch_context_unsetenv(context.get(), kAllocatorTunablesVariable);
  }
  return context;
}

}  // namespace

Result<void> GioOpener::open(std::string_view url, const std::optional<std::string>& application) {
  // GIO needs a terminated string, which a string_view does not promise.
  const std::string uri(url);
  g_autoptr(GError) error = nullptr;
  const auto launch = user_launch_context();
  if (!application) {
    if (!g_app_info_launch_default_for_uri(uri.c_str(), launch.get(), &error)) {
      return fail(error_text(url, error));
    }
    return {};
  }
  std::string wanted = *application;
  // Both forms are accepted: "viewer" becomes "viewer.desktop", and "viewer.desktop" stays.
  if (!wanted.ends_with(kDesktopSuffix)) wanted += kDesktopSuffix;
  ObjectListPtr all(g_app_info_get_all());
  for (GList* item = all.get(); item != nullptr; item = item->next) {
    auto* info = G_APP_INFO(item->data);
    const char* id = g_app_info_get_id(info);
    // An application may have no id, and comparing a string with null is undefined.
    if (id == nullptr || wanted != id) continue;
    // A one-item list on the stack, so there is nothing to free.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    if (!g_app_info_launch_uris(info, &uris, launch.get(), &error)) {
      return fail(error_text(url, error));
    }
    return {};
  }
  // A named application that is not found is an error; the default handler is not tried instead.
  return fail("no installed application " + *application + " to open " + uri);
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<SystemOpener> create_default_system_opener() {
  return std::make_shared<platform::GioOpener>();
}

}  // namespace tavlo::framework
