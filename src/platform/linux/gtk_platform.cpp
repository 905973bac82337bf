#include "platform/linux/gtk_platform.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/os_info.hpp"
#include "platform/linux/engine_settings.hpp"
#include "platform/linux/gtk_window.hpp"
#include "platform/linux/status_notifier_tray.hpp"
#include "platform/linux/unix_socket_instance_lock.hpp"

namespace tavlo::platform {
namespace {

// Where WebKitGTK keeps its helper processes; the engine's own variable overrides the build's.
std::filesystem::path webkit_exec_dir() {
  if (const char* override_dir = std::getenv("WEBKIT_EXEC_PATH"); override_dir && *override_dir) {
    return override_dir;
  }
  return TAVLO_WEBKIT_EXEC_DIR;
}

constexpr std::string_view kEngineMissingText =
    "Could not find the WebKitGTK runtime. Please make sure it is installed (the libwebkit2gtk-4.1 "
    "package of your distribution), or install it from <a "
    "href=\"https://webkitgtk.org/\">https://webkitgtk.org/</a>.\n\nIt may be installed for "
    "another user account, but not for this one.";
constexpr std::string_view kEngineMissingError = "the WebKitGTK web process could not be found";

struct PostedTask {
  std::function<void()> task;
};

gboolean run_posted(gpointer data) {
  std::unique_ptr<PostedTask> posted(static_cast<PostedTask*>(data));
  posted->task();
  return G_SOURCE_REMOVE;
}

using ReplyPtr = GLibPtr<WebKitScriptMessageReply, &webkit_script_message_reply_unref>;

// A page's command waiting for its answer, with the context its value is made in.
struct PendingReply {
  ReplyPtr reply;
  GObjectPtr<JSCContext> context;

  void send(const framework::Reply& answer) const {
    if (!answer.ok()) {
      webkit_script_message_reply_return_error_message(reply.get(), answer.error().c_str());
      return;
    }
    const std::string text =
        answer.value().dump(-1, ' ', false, framework::Json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

gboolean on_terminate_signal(gpointer data) {
  auto* platform = static_cast<GtkPlatform*>(data);
  if (platform->setup().on_terminate) platform->setup().on_terminate();
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkPlatform::GtkPlatform() = default;

GtkPlatform::~GtkPlatform() {
  *alive_ = nullptr;
  for (auto& [label, window] : windows_) window->end_page_process();
  windows_.clear();
  retired_.clear();
}

namespace {

// The driver asks for a browsing context: it is handed the window the program already shows.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* /*session*/, gpointer data) {
  auto* platform = static_cast<GtkPlatform*>(data);
  auto* window = static_cast<GtkWebWindow*>(platform->window(platform->setup().automation_window));
  return window != nullptr && window->alive() ? window->web_view() : nullptr;
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                           gpointer data) {
  auto* platform = static_cast<GtkPlatform*>(data);
  const auto& setup = platform->setup();
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, setup.application_name.c_str());
  webkit_application_info_set_version(info, setup.application_version.major,
                                      setup.application_version.minor,
                                      setup.application_version.patch);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_create_web_view), data);
}

// No destination, so nothing is written; the download is already cancelled.
gboolean refuse_destination(WebKitDownload* download, gchar* /*suggested_name*/,
                            gpointer /*data*/) {
  webkit_download_cancel(download);
  return TRUE;
}

// The application offers no file to save, so no download is the user's: a page's download link
// (blob:, data: or any other URL with a file name) or an answer the engine would save instead of
// showing is cancelled before a destination is chosen. Without this the engine saves it silently
// under a name the page chose, in the user's download or home directory.
void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download,
                         gpointer /*data*/) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(&refuse_destination), nullptr);
  webkit_download_cancel(download);
}

}  // namespace

Result<void> GtkPlatform::init(framework::PlatformSetup setup) {
  setup_ = std::move(setup);
  g_set_prgname(setup_.application_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display") +
                (display != nullptr ? std::string(" ") + display : std::string()));
  }
  os_ = framework::current_os();

  // Local storage and the network cache live under the application's own directories.
  auto data_dir = framework::app_data_dir(setup_.application_id);
  if (!data_dir) return data_dir.failure();
  const auto web_data = (*data_dir / framework::kWebEngineDataDir).string();
  const auto web_cache = (std::filesystem::path(g_get_user_cache_dir()) / setup_.application_id /
                          framework::kWebEngineDataDir)
                             .string();
  rendering_policy_ = choose_rendering_policy();
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
  web_context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  configure_web_context(web_context_.get());
  webkit_web_context_register_uri_scheme(web_context_.get(), setup_.scheme.c_str(),
                                         &GtkPlatform::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, setup_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, setup_.scheme.c_str());
  g_signal_connect(web_context_.get(), "download-started", G_CALLBACK(&on_download_started),
                   nullptr);
  if (setup_.automation == framework::Automation::On) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(&on_automation_started),
                     this);
  }

  content_rules_dir_ = (std::filesystem::path(web_cache) / kContentRulesDir).string();

  loop_.reset(g_main_loop_new(nullptr, FALSE));
  g_unix_signal_add(SIGTERM, &on_terminate_signal, this);
  g_unix_signal_add(SIGINT, &on_terminate_signal, this);
  g_unix_signal_add(SIGHUP, &on_terminate_signal, this);
  return {};
}

Result<framework::Window*> GtkPlatform::create_window(const framework::WindowConfig& config,
                                                      std::string_view url) {
  if (windows_.contains(config.label)) {
    return fail("a window with the label `" + config.label + "` already exists");
  }
  if (!std::filesystem::exists(webkit_exec_dir() / "WebKitWebProcess")) {
    show_error_dialog("Error", kEngineMissingText);
    return fail(std::string(kEngineMissingError));
  }
  ask_for_content_rules();
  auto window = std::make_unique<GtkWebWindow>(*this, config);
  window->load(url);
  auto* raw = window.get();
  windows_.emplace(config.label, std::move(window));
  return static_cast<framework::Window*>(raw);
}

// Asked for with the first window, not at start: a second start hands over and ends before it
// has one, and never compiles into the store the running instance is compiling into. Ready within
// moments, long before a user can click a link; the windows made meanwhile take them then.
void GtkPlatform::ask_for_content_rules() {
  if (content_rules_asked_) return;
  content_rules_asked_ = true;
  auto take = [alive = alive_](ContentRulesPtr rules) {
    if (*alive == nullptr || !rules) return;
    GtkPlatform& platform = **alive;
    platform.content_rules_ = std::move(rules);
    for (auto& [label, window] : platform.windows_) {
      window->add_content_rules(platform.content_rules_.get());
    }
  };
  private_rules_store_ =
      compile_content_rules(content_rules_dir_, setup_.application_id, std::move(take));
}

framework::Window* GtkPlatform::window(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

std::vector<framework::Window*> GtkPlatform::windows() {
  std::vector<framework::Window*> all;
  for (auto& [label, window] : windows_) all.push_back(window.get());
  return all;
}

std::vector<framework::LogicalRect> GtkPlatform::monitor_areas() {
  std::vector<framework::LogicalRect> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return areas;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle rect;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &rect);
    areas.push_back({static_cast<double>(rect.x), static_cast<double>(rect.y),
                     static_cast<double>(rect.width), static_cast<double>(rect.height)});
  }
  return areas;
}

void GtkPlatform::run() {
  if (quit_requested_ || !loop_) return;
  g_main_loop_run(loop_.get());
  if (private_rules_store_) private_rules_store_->reset();
}

void GtkPlatform::quit() {
  quit_requested_ = true;
  if (loop_) g_main_loop_quit(loop_.get());
}

void GtkPlatform::post(std::function<void()> task) {
  // Always queued, never run in place: g_main_context_invoke would run the task on the calling
  // thread while no loop owns the main context, so a hand-off arriving during start-up created
  // windows on the listener's thread. Queued tasks run once the loop runs, after the configured
  // windows exist.
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted, new PostedTask{std::move(task)}, nullptr);
}

void GtkPlatform::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &run_posted,
                     new PostedTask{std::move(task)}, nullptr);
}

void GtkPlatform::show_error_dialog(std::string_view title, std::string_view text) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), std::string(text).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

Result<std::unique_ptr<framework::Tray>> GtkPlatform::create_tray(
    const framework::TrayConfig& config, framework::TrayHandlers handlers) {
  return std::unique_ptr<framework::Tray>(
      std::make_unique<StatusNotifierTray>(config, std::move(handlers)));
}

std::unique_ptr<framework::InstanceLock> GtkPlatform::create_instance_lock() {
  // XDG_RUNTIME_DIR, or the user's cache directory where the session has none.
  return std::make_unique<UnixSocketInstanceLock>(g_get_user_runtime_dir());
}

std::vector<std::string> GtkPlatform::command_line() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

void GtkPlatform::deliver_window_event(GtkWebWindow& window, const framework::WindowEvent& event) {
  if (setup_.on_window_event) setup_.on_window_event(window, event);
}

void GtkPlatform::forget_window(GtkWebWindow& window) {
  const auto found = windows_.find(window.label());
  if (found == windows_.end() || found->second.get() != &window) return;
  // The object is still on the signal's stack: free it once the loop is idle again.
  retired_.push_back(std::move(found->second));
  windows_.erase(found);
  post([this] { retired_.clear(); });
}

void GtkPlatform::deliver_message(GtkWebWindow& window, WebKitScriptMessageReply* reply,
                                  JSCContext* context, std::optional<std::string> body,
                                  bool oversized) {
  // The reply is built later, on the loop, in the JavaScript context the message arrived in:
  // creating a context per reply in this process corrupts the engine's heap.
  auto pending = std::make_shared<PendingReply>(
      PendingReply{ReplyPtr(webkit_script_message_reply_ref(reply)), ref_object(context)});
  framework::Responder responder([this, pending](framework::Reply answer) {
    post([pending, answer = std::move(answer)] { pending->send(answer); });
  });
  // The channel is open to whatever page the view shows: the framework decides what it may do.
  framework::PostedMessage message{window.label(), window.page_url(), std::move(body),
                                   window.page_secret(), oversized};
  if (setup_.on_message) setup_.on_message(std::move(message), std::move(responder));
}

framework::NavigationVerdict GtkPlatform::decide_navigation(
    const framework::NavigationRequest& request) const {
  if (setup_.on_navigation) return setup_.on_navigation(request);
  return framework::main_frame_may_show(request.url) ? framework::NavigationVerdict::Load
                                                     : framework::NavigationVerdict::Refuse;
}

framework::PermissionAnswer GtkPlatform::decide_permission(
    const framework::PermissionRequest& request) const {
  if (!setup_.on_permission_request) return framework::PermissionAnswer::Deny;
  return setup_.on_permission_request(request);
}

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto answer = platform->setup_.serve(path != nullptr ? path : "");

  g_autoptr(GBytes) bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // fetch() reads the type from these headers, not from the response's own MIME type.
  soup_message_headers_replace(headers, "Content-Type", answer.mime_type.c_str());
  // The response takes over the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::unique_ptr<Platform> create_default_platform() {
  return std::make_unique<platform::GtkPlatform>();
}

}  // namespace tavlo::framework
