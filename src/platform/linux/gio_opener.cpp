#include "platform/linux/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

std::string error_text(std::string_view url, GError* error) {
  std::string text = "cannot open " + std::string(url);
  if (error != nullptr) {
    text += ": ";
    text += error->message;
  }
  return text;
}

}  // namespace

Result<void> GioOpener::open(std::string_view url, const std::optional<std::string>& application) {
  const std::string uri(url);
  g_autoptr(GError) error = nullptr;
  if (!application) {
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      return fail(error_text(url, error));
    }
    return {};
  }
  std::string wanted = *application;
  if (!wanted.ends_with(kDesktopSuffix)) wanted += kDesktopSuffix;
  ObjectListPtr all(g_app_info_get_all());
  for (GList* item = all.get(); item != nullptr; item = item->next) {
    auto* info = G_APP_INFO(item->data);
    const char* id = g_app_info_get_id(info);
    if (id == nullptr || wanted != id) continue;
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    if (!g_app_info_launch_uris(info, &uris, nullptr, &error)) return fail(error_text(url, error));
    return {};
  }
  return fail("no installed application " + *application + " to open " + uri);
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<SystemOpener> create_default_system_opener() {
  return std::make_shared<platform::GioOpener>();
}

}  // namespace tavlo::framework
