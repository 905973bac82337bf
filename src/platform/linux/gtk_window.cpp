#include "platform/linux/gtk_window.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "framework/app.hpp"
#include "framework/navigation.hpp"
#include "framework/page_bridge.hpp"
#include "framework/page_message.hpp"
#include "platform/linux/engine_settings.hpp"
#include "platform/linux/first_frame_painter.hpp"
#include "platform/linux/gtk_platform.hpp"

namespace tavlo::platform {
namespace {

using framework::WindowEvent;
using framework::WindowEventKind;

constexpr const char* kMessageHandler = "tavlo";
// Shown when a window's page ended its engine process more often than the budget allows.
constexpr const char* kPageLostText = "Oyna qayta ochilmadi";
constexpr const char* kPageLostDetail =
    "Sahifa bir necha marta to'xtadi. Tavloni keyinroq qayta ishga tushiring.";
// A call window's, until the main window has ended the call it held; then the second.
constexpr const char* kCallPageLostDetail = "Sahifa bir necha marta to'xtadi.";
constexpr const char* kCallEndedPageLostDetail =
    "Sahifa bir necha marta to'xtadi. Qo'ng'iroq yakunlandi.";
// Marks the page-lost message among the window's dialogs.
constexpr const char* kPageLostDialogKey = "tavlo-page-lost";
constexpr const char* kPageLostClose = "Yopish";
// The window the program ends with when it can no longer show its page.
constexpr std::string_view kMainWindow = "main";
// Loads of the window's own page after failures before giving up: a page that cannot load at all
// must not be reloaded for ever.
constexpr int kMaxRestores = 3;
// Resolves to the answer's JSON text; rejects with an Error carrying the failure text. Bound when
// the bridge script runs, so a page that later replaces the handler's postMessage never sees a
// message.
constexpr std::string_view kTransport =
    "((handler) => handler.postMessage.bind(handler))(window.webkit.messageHandlers.tavlo)";

// A posted text's UTF-8 bytes, counted in the engine where its length in UTF-16 units cannot tell
// whether it fits: a unit takes up to 3 bytes, a surrogate pair 4 together, and a lone surrogate
// the 3 of the replacement character it becomes. Stops counting past the limit.
constexpr const char* kUtf8LengthScript =
    "((text, limit) => {"
    "  let bytes = text.length;"
    "  for (let i = 0; i < text.length && bytes <= limit; i += 1) {"
    "    const unit = text.charCodeAt(i);"
    "    if (unit >= 0x80) bytes += unit >= 0x800 ? 2 : 1;"
    "    if (unit >= 0xd800 && unit <= 0xdbff) {"
    "      const next = text.charCodeAt(i + 1);"
    "      if (next >= 0xdc00 && next <= 0xdfff) i += 1;"
    "    }"
    "  }"
    "  return bytes;"
    "})";
constexpr std::size_t kMaxUtf8BytesPerUnit = 3;

// Whether a posted text's UTF-8 form fits the page-message limit, found without copying it out of
// the engine.
bool fits_page_message(JSCValue* text) {
  constexpr auto kLimit = static_cast<double>(framework::kMaxPageMessageBytes);
  g_autoptr(JSCValue) length = jsc_value_object_get_property(text, "length");
  const double units = jsc_value_to_double(length);
  if (units > kLimit) return false;
  if (units * kMaxUtf8BytesPerUnit <= kLimit) return true;
  JSCContext* context = jsc_value_get_context(text);
  g_autoptr(JSCValue) count = jsc_context_evaluate(context, kUtf8LengthScript, -1);
  g_autoptr(JSCValue) bytes =
      jsc_value_function_call(count, JSC_TYPE_VALUE, text, G_TYPE_DOUBLE, kLimit, G_TYPE_NONE);
  // Nothing of a failed count may stay behind for the reply made in the same context.
  jsc_context_clear_exception(context);
  return jsc_value_is_number(bytes) && jsc_value_to_double(bytes) <= kLimit;
}

Result<void> ok() {
  return {};
}

framework::PermissionKind permission_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return framework::PermissionKind::UserMedia;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    return framework::PermissionKind::DeviceInfo;
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return framework::PermissionKind::Notifications;
  }
  return framework::PermissionKind::Other;
}

}  // namespace

GtkWebWindow::GtkWebWindow(GtkPlatform& platform, const framework::WindowConfig& config)
    : platform_(platform), label_(config.label) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(config.inner_size.width),
                              static_cast<int>(config.inner_size.height));
  if (config.min_inner_size || config.max_inner_size) {
    GdkGeometry hints{};
    int mask = 0;
    if (config.min_inner_size) {
      min_size_ = *config.min_inner_size;
      hints.min_width = static_cast<int>(config.min_inner_size->width);
      hints.min_height = static_cast<int>(config.min_inner_size->height);
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_inner_size) {
      hints.max_width = static_cast<int>(config.max_inner_size->width);
      hints.max_height = static_cast<int>(config.max_inner_size->height);
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  }
  if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window_, config.decorations ? TRUE : FALSE);
  gtk_window_set_resizable(window_, config.resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window_, config.closable ? TRUE : FALSE);
  gtk_window_set_keep_above(window_, config.always_on_top ? TRUE : FALSE);
  gtk_window_set_keep_below(window_, config.always_on_bottom ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_focus_on_map(window_, config.focus ? TRUE : FALSE);
  if (config.maximized) gtk_window_maximize(window_);
  if (config.fullscreen) gtk_window_fullscreen(window_);
  normal_.width = config.inner_size.width;
  normal_.height = config.inner_size.height;
  normal_.decorated = config.decorations;
  normal_.visible = false;

  content_.reset(webkit_user_content_manager_new());
  const auto& setup = platform_.setup();
  const std::string own_pages = std::string(framework::kAppOrigin) + "/*";
  const char* allow_list[] = {own_pages.c_str(), nullptr};
  page_secret_ = framework::new_page_secret();
  bridge_script_ = framework::page_bridge_script(label_, platform_.os(), kTransport, page_secret_);
  std::vector<std::string> scripts{bridge_script_};
  scripts.insert(scripts.end(), setup.init_scripts.begin(), setup.init_scripts.end());
  for (const auto& source : scripts) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
  }
  add_content_rules(platform_.content_rules());
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(),
                                                                         kMessageHandler, nullptr);
  g_signal_connect(content_.get(), "script-message-with-reply-received::tavlo",
                   G_CALLBACK(&GtkWebWindow::on_script_message), this);

  // Only a view made for automation can be handed to a WebDriver session.
  const gboolean automated = setup.automation == framework::Automation::On ? TRUE : FALSE;
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", platform_.web_context(), "user-content-manager",
      content_.get(), "is-controlled-by-automation", automated, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (framework::mock_capture_devices(setup.automation,
                                      std::getenv(framework::kMockCaptureVariable.data()))) {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  apply_rendering_policy(settings, platform_.rendering_policy());
  if (GdkRGBA background{}; !config.background_color.empty() &&
                            gdk_rgba_parse(&background, config.background_color.c_str())) {
    webkit_web_view_set_background_color(web_view_, &background);
  }
  g_signal_connect(web_view_, "permission-request",
                   G_CALLBACK(&GtkWebWindow::on_permission_request), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&GtkWebWindow::on_load_changed), this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(&GtkWebWindow::on_load_failed), this);
  g_signal_connect(web_view_, "web-process-terminated",
                   G_CALLBACK(&GtkWebWindow::on_web_process_terminated), this);
  if (setup.first_frame) {
    paint_first_frame_beneath(web_view_, *setup.first_frame, setup.first_frame_image);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWebWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebWindow::on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWebWindow::on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkWebWindow::on_window_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWebWindow::on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWebWindow::on_focus_out), this);
}

GtkWebWindow::~GtkWebWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
}

void GtkWebWindow::end_page_process() {
  if (web_view_ == nullptr) return;
  // Nothing of the ended page is handled any more: a failed load would show the app again.
  g_signal_handlers_disconnect_by_data(web_view_, this);
  webkit_web_view_terminate_web_process(web_view_);
}

void GtkWebWindow::add_content_rules(WebKitUserContentFilter* rules) {
  if (rules != nullptr) webkit_user_content_manager_add_filter(content_.get(), rules);
}

void GtkWebWindow::load(std::string_view url) {
  home_url_ = std::string(url);
  webkit_web_view_load_uri(web_view_, home_url_.c_str());
}

std::string GtkWebWindow::page_url() const {
  const char* uri = web_view_ != nullptr ? webkit_web_view_get_uri(web_view_) : nullptr;
  return uri != nullptr ? std::string(uri) : std::string();
}

framework::WindowGeometry GtkWebWindow::geometry() const {
  framework::WindowGeometry geometry = normal_;
  if (window_ == nullptr) return geometry;
  if (!maximized_ && !fullscreen_) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    geometry.position = {static_cast<double>(x), static_cast<double>(y)};
    geometry.width = width;
    geometry.height = height;
  }
  geometry.maximized = maximized_;
  geometry.minimized = minimized_;
  geometry.fullscreen = fullscreen_;
  geometry.focused = focused_;
  geometry.visible = gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  geometry.decorated = gtk_window_get_decorated(window_) != FALSE;
  return geometry;
}

Result<void> GtkWebWindow::require_alive() const {
  if (window_ == nullptr) return fail("window not found");
  return {};
}

Result<void> GtkWebWindow::show() {
  TRY_VOID(require_alive());
  gtk_widget_show(GTK_WIDGET(window_));
  return ok();
}

Result<void> GtkWebWindow::hide() {
  TRY_VOID(require_alive());
  gtk_widget_hide(GTK_WIDGET(window_));
  return ok();
}

Result<void> GtkWebWindow::set_focus() {
  TRY_VOID(require_alive());
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return ok();
}

Result<void> GtkWebWindow::minimize() {
  TRY_VOID(require_alive());
  gtk_window_iconify(window_);
  return ok();
}

Result<void> GtkWebWindow::unminimize() {
  TRY_VOID(require_alive());
  gtk_window_deiconify(window_);
  return ok();
}

Result<void> GtkWebWindow::maximize() {
  TRY_VOID(require_alive());
  gtk_window_maximize(window_);
  return ok();
}

Result<void> GtkWebWindow::unmaximize() {
  TRY_VOID(require_alive());
  gtk_window_unmaximize(window_);
  return ok();
}

Result<void> GtkWebWindow::set_fullscreen(bool fullscreen) {
  TRY_VOID(require_alive());
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  return ok();
}

Result<void> GtkWebWindow::set_decorations(bool decorated) {
  TRY_VOID(require_alive());
  gtk_window_set_decorated(window_, decorated ? TRUE : FALSE);
  return ok();
}

Result<void> GtkWebWindow::set_always_on_top(bool on_top) {
  TRY_VOID(require_alive());
  gtk_window_set_keep_above(window_, on_top ? TRUE : FALSE);
  return ok();
}

Result<void> GtkWebWindow::set_position(framework::LogicalPosition position) {
  TRY_VOID(require_alive());
  gtk_window_move(window_, static_cast<int>(position.x), static_cast<int>(position.y));
  normal_.position = position;
  return ok();
}

Result<void> GtkWebWindow::set_size(double width, double height) {
  TRY_VOID(require_alive());
  // The minimum size binds restored sizes too.
  width = std::max(width, min_size_.width);
  height = std::max(height, min_size_.height);
  gtk_window_resize(window_, static_cast<int>(width), static_cast<int>(height));
  normal_.width = width;
  normal_.height = height;
  return ok();
}

Result<void> GtkWebWindow::center() {
  TRY_VOID(require_alive());
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ALWAYS);
  gtk_window_set_position(window_, GTK_WIN_POS_NONE);
  return ok();
}

Result<void> GtkWebWindow::start_dragging() {
  TRY_VOID(require_alive());
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  if (pointer == nullptr) return fail("no pointer to drag the window with");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  return ok();
}

Result<void> GtkWebWindow::request_user_attention() {
  TRY_VOID(require_alive());
  gtk_window_set_urgency_hint(window_, TRUE);
  return ok();
}

Result<void> GtkWebWindow::close() {
  TRY_VOID(require_alive());
  // Same path as the window manager's close button: the close request may be prevented.
  g_autoptr(GdkEvent) event = gdk_event_new(GDK_DELETE);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  event->any.window = gdk_window != nullptr ? GDK_WINDOW(g_object_ref(gdk_window)) : nullptr;
  event->any.send_event = TRUE;
  if (!on_delete(GTK_WIDGET(window_), event, this)) gtk_widget_destroy(GTK_WIDGET(window_));
  return ok();
}

Result<void> GtkWebWindow::destroy() {
  TRY_VOID(require_alive());
  gtk_widget_destroy(GTK_WIDGET(window_));
  return ok();
}

void GtkWebWindow::evaluate_script(const std::string& script) {
  if (web_view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void GtkWebWindow::record_normal_geometry() {
  if (window_ == nullptr || maximized_ || fullscreen_) return;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_get_size(window_, &width, &height);
  normal_.position = {static_cast<double>(x), static_cast<double>(y)};
  normal_.width = width;
  normal_.height = height;
}

gboolean GtkWebWindow::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  bool prevented = false;
  WindowEvent event{WindowEventKind::CloseRequested, [&prevented] { prevented = true; }};
  window->platform_.deliver_window_event(*window, event);
  return prevented ? TRUE : FALSE;
}

void GtkWebWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->window_ = nullptr;
  window->web_view_ = nullptr;
  window->platform_.deliver_window_event(*window, WindowEvent{WindowEventKind::Destroyed, {}});
  window->platform_.forget_window(*window);
}

gboolean GtkWebWindow::on_configure(GtkWidget* /*widget*/, GdkEventConfigure* /*event*/,
                                    gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->record_normal_geometry();
  window->platform_.deliver_window_event(*window, WindowEvent{WindowEventKind::Resized, {}});
  return FALSE;
}

gboolean GtkWebWindow::on_window_state(GtkWidget* /*widget*/, GdkEventWindowState* event,
                                       gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  const auto state = event->new_window_state;
  window->maximized_ = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  window->fullscreen_ = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  window->minimized_ = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

gboolean GtkWebWindow::on_focus_in(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->focused_ = true;
  window->platform_.deliver_window_event(*window, WindowEvent{WindowEventKind::Focused, {}});
  return FALSE;
}

gboolean GtkWebWindow::on_focus_out(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->focused_ = false;
  window->platform_.deliver_window_event(*window, WindowEvent{WindowEventKind::Unfocused, {}});
  return FALSE;
}

void GtkWebWindow::on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  std::optional<std::string> body;
  bool oversized = false;
  if (jsc_value_is_string(value)) {
    // Weighed in the bytes it would take: a text past the limit is not even copied out of the
    // engine.
    oversized = !fits_page_message(value);
    if (!oversized) {
      g_autofree char* text = jsc_value_to_string(value);
      body = text;
    }
  }
  window->platform_.deliver_message(*window, reply, jsc_value_get_context(value), std::move(body),
                                    oversized);
}

gboolean GtkWebWindow::on_permission_request(WebKitWebView* /*view*/,
                                             WebKitPermissionRequest* request, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  const framework::PermissionRequest asked{window->label_, window->page_url(),
                                           permission_kind(request)};
  if (window->platform_.decide_permission(asked) == framework::PermissionAnswer::Allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                           webkit_navigation_action_is_user_gesture(action) != FALSE;
      const framework::NavigationRequest request{
          window->label_, uri != nullptr ? uri : "",
          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
              ? framework::NavigationTarget::NewWindow
              : framework::NavigationTarget::Frame,
          clicked ? framework::NavigationTrigger::UserLinkClick
                  : framework::NavigationTrigger::Other};
      if (window->platform_.decide_navigation(request) == framework::NavigationVerdict::Load) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // The engine does not tell the main frame's navigations from a frame's; its answer does.
      auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri =
          webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(answer));
      if (webkit_response_policy_decision_is_main_frame_main_resource(answer) != FALSE &&
          !framework::main_frame_may_show(uri != nullptr ? uri : "")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // Shown or dropped, in any frame, never saved: the engine's own answer would save an
      // attachment or a type it cannot show.
      if (webkit_response_policy_decision_is_mime_type_supported(answer) != FALSE) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void GtkWebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      window->load_failed_ = false;
      break;
    case WEBKIT_LOAD_COMMITTED: {
      const char* uri = webkit_web_view_get_uri(view);
      window->showing_app_ = framework::main_frame_may_show(uri != nullptr ? uri : "");
      // Whatever got past the navigation rules, the window goes back to being the application.
      if (!window->showing_app_) window->show_app_again();
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      if (window->showing_app_ && !window->load_failed_) window->restores_ = 0;
      break;
    default:
      break;
  }
}

gboolean GtkWebWindow::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent event,
                                      const char* /*failing_uri*/, GError* /*error*/,
                                      gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->load_failed_ = true;
  // Never the engine's error page. A load that failed before it committed left the page that was
  // there; one that failed after, or with no page of the application shown yet, left none.
  if (event == WEBKIT_LOAD_COMMITTED || !window->showing_app_) window->show_app_again();
  return TRUE;
}

void GtkWebWindow::show_app_again() {
  if (home_url_.empty() || restores_ >= kMaxRestores) return;
  ++restores_;
  // Not from inside the engine's own load signal; the window may be gone by then.
  platform_.post([&platform = platform_, label = label_, url = home_url_] {
    auto* window = static_cast<GtkWebWindow*>(platform.window(label));
    if (window != nullptr && window->alive()) {
      webkit_web_view_load_uri(window->web_view_, url.c_str());
    }
  });
}

void GtkWebWindow::on_web_process_terminated(WebKitWebView* /*view*/,
                                             WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  // The program ends a page's process itself only on its way out.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<GtkWebWindow*>(self)->bring_page_back();
}

void GtkWebWindow::bring_page_back() {
  if (home_url_.empty() || page_lost_) return;
  if (!restarts_.take(framework::RestartBudget::Clock::now())) {
    page_lost_ = true;
    report_page_lost();
    // The other windows' pages end what this page held (a call window's call) at once.
    platform_.deliver_window_event(*this, WindowEvent{WindowEventKind::PageLost, {}});
    return;
  }
  // Until the new page runs, nothing listens in this window: a close closes it.
  platform_.deliver_window_event(*this, WindowEvent{WindowEventKind::PageGone, {}});
  // The session, drafts and outbox are on disk: the page starts again from them. Not from inside
  // the engine's signal; the window may be gone by then.
  platform_.post([&platform = platform_, label = label_, url = home_url_] {
    auto* window = static_cast<GtkWebWindow*>(platform.window(label));
    if (window != nullptr && window->alive()) {
      webkit_web_view_load_uri(window->web_view_, url.c_str());
    }
  });
}

void GtkWebWindow::report_page_lost() {
  if (window_ == nullptr) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(window_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                             GTK_BUTTONS_NONE, "%s", kPageLostText);
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      label_ == kMainWindow ? kPageLostDetail : kCallPageLostDetail);
  gtk_dialog_add_button(GTK_DIALOG(dialog), kPageLostClose, GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(window_));
  g_object_set_data(G_OBJECT(dialog), kPageLostDialogKey, GINT_TO_POINTER(1));
  // Whatever ends the message (its button, the window manager's close) closes what is dead: the
  // main window ends the program as a quit does, any other window only itself.
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* shown, gint /*response*/, gpointer self) {
                     auto* window = static_cast<GtkWebWindow*>(self);
                     gtk_widget_destroy(GTK_WIDGET(shown));
                     const auto& on_terminate = window->platform_.setup().on_terminate;
                     if (window->label_ == kMainWindow && on_terminate) {
                       on_terminate();
                     } else {
                       (void)window->destroy();
                     }
                   }),
                   this);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

void GtkWebWindow::hold_settled() {
  if (window_ == nullptr) return;
  // Looked up rather than kept: the message may be gone already.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* shown = GTK_WINDOW(item->data);
    if (gtk_window_get_transient_for(shown) != window_ ||
        g_object_get_data(G_OBJECT(shown), kPageLostDialogKey) == nullptr) {
      continue;
    }
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(shown), "%s",
                                             kCallEndedPageLostDetail);
  }
  g_list_free(toplevels);
}

}  // namespace tavlo::platform
