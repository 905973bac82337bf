#pragma once

// One top-level GTK window holding one WebKit web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "framework/config.hpp"
#include "framework/restart_budget.hpp"
#include "framework/window.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

class GtkPlatform;

class GtkWebWindow final : public framework::Window {
 public:
  GtkWebWindow(GtkPlatform& platform, const framework::WindowConfig& config);
  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;
  ~GtkWebWindow() override;

  void load(std::string_view url);
  // Applies the engine's content rules to this window's pages (nothing when null).
  void add_content_rules(WebKitUserContentFilter* rules);
  // The program is ending: ends the page's engine process now, before the engine's other
  // processes go, so a load it still has in flight is not failed (and reported on stderr) as they
  // leave. The view stays until the window is destroyed.
  void end_page_process();

  [[nodiscard]] const std::string& label() const override { return label_; }
  [[nodiscard]] framework::WindowGeometry geometry() const override;

  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> minimize() override;
  Result<void> unminimize() override;
  Result<void> maximize() override;
  Result<void> unmaximize() override;
  Result<void> set_fullscreen(bool fullscreen) override;
  Result<void> set_decorations(bool decorated) override;
  Result<void> set_always_on_top(bool on_top) override;
  Result<void> set_position(framework::LogicalPosition position) override;
  Result<void> set_size(double width, double height) override;
  Result<void> center() override;
  Result<void> start_dragging() override;
  Result<void> request_user_attention() override;
  Result<void> close() override;
  Result<void> destroy() override;
  void evaluate_script(const std::string& script) override;
  void hold_settled() override;

  [[nodiscard]] bool alive() const { return window_ != nullptr; }
  [[nodiscard]] WebKitWebView* web_view() const { return web_view_; }
  // The URL of the page the view shows; empty once the window is gone.
  [[nodiscard]] std::string page_url() const;
  // The secret only the top frame's bridge script knows.
  [[nodiscard]] const std::string& page_secret() const { return page_secret_; }

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event,
                                 const char* failing_uri, GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  // Loads the window's own page again, a few times at most until one loads whole.
  void show_app_again();
  // The page's engine process ended: the page comes back in a new one, within the budget.
  void bring_page_back();
  // Past the budget: a plain message whose one button closes the window.
  void report_page_lost();
  Result<void> require_alive() const;
  void record_normal_geometry();

  GtkPlatform& platform_;
  std::string label_;
  std::string page_secret_;
  std::string bridge_script_;
  std::string home_url_;      // the page the window was opened on
  bool showing_app_ = false;  // the main frame's last committed page is the application's
  bool load_failed_ = false;  // the current main-frame load failed
  int restores_ = 0;          // loads of home_url_ since a page of the application loaded whole
  framework::RestartBudget restarts_{framework::kPageRestarts, framework::kPageRestartPeriod};
  bool page_lost_ = false;  // the budget ran out; the window only waits to be closed
  framework::LogicalSize min_size_;
  GtkWindow* window_ = nullptr;        // owned by GTK's toplevel list until destroyed
  WebKitWebView* web_view_ = nullptr;  // owned by window_
  GObjectPtr<WebKitUserContentManager> content_;
  framework::WindowGeometry normal_;  // last geometry while neither maximised nor fullscreen
  bool maximized_ = false;
  bool minimized_ = false;
  bool fullscreen_ = false;
  bool focused_ = false;
};

}  // namespace tavlo::platform
