#pragma once

// GTK 3 + WebKitGTK 4.1 implementation of the windowing port.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/page_bridge.hpp"
#include "framework/platform.hpp"
#include "platform/linux/content_rules.hpp"
#include "platform/linux/engine_settings.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

class GtkWebWindow;

class GtkPlatform final : public framework::Platform {
 public:
  GtkPlatform();
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;
  ~GtkPlatform() override;

  Result<void> init(framework::PlatformSetup setup) override;
  Result<framework::Window*> create_window(const framework::WindowConfig& config,
                                           std::string_view url) override;
  [[nodiscard]] framework::Window* window(std::string_view label) override;
  [[nodiscard]] std::vector<framework::Window*> windows() override;
  [[nodiscard]] std::vector<framework::LogicalRect> monitor_areas() override;
  void run() override;
  void quit() override;
  void post(std::function<void()> task) override;
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void show_error_dialog(std::string_view title, std::string_view text) override;
  Result<std::unique_ptr<framework::Tray>> create_tray(const framework::TrayConfig& config,
                                                       framework::TrayHandlers handlers) override;
  std::unique_ptr<framework::InstanceLock> create_instance_lock() override;
  std::vector<std::string> command_line() override;

  // Called by windows.
  void deliver_window_event(GtkWebWindow& window, const framework::WindowEvent& event);
  void forget_window(GtkWebWindow& window);
  // Hands a posted message to the framework, with the means to answer it. `body` is empty when
  // the page posted no text, or a text too long to copy (`oversized`).
  void deliver_message(GtkWebWindow& window, WebKitScriptMessageReply* reply, JSCContext* context,
                       std::optional<std::string> body, bool oversized);
  [[nodiscard]] framework::NavigationVerdict decide_navigation(
      const framework::NavigationRequest& request) const;
  [[nodiscard]] framework::PermissionAnswer decide_permission(
      const framework::PermissionRequest& request) const;
  [[nodiscard]] WebKitWebContext* web_context() const { return web_context_.get(); }
  [[nodiscard]] const framework::PlatformSetup& setup() const { return setup_; }
  [[nodiscard]] const framework::OsDescription& os() const { return os_; }
  // The engine's content rules every web view applies (see content_rules.hpp); null until
  // they are compiled, or when the engine could not compile them.
  [[nodiscard]] WebKitUserContentFilter* content_rules() const { return content_rules_.get(); }
  // The web views' rendering path, decided once at start; empty keeps the engine's default.
  [[nodiscard]] std::optional<WebKitHardwareAccelerationPolicy> rendering_policy() const {
    return rendering_policy_;
  }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void ask_for_content_rules();

  framework::PlatformSetup setup_;
  framework::OsDescription os_;
  std::optional<WebKitHardwareAccelerationPolicy> rendering_policy_;
  GObjectPtr<WebKitWebContext> web_context_;
  ContentRulesPtr content_rules_;
  // The store they are compiled into when the cache's cannot serve: emptied once the loop ends,
  // as the program exits without running destructors.
  framework::PrivateRuleStore private_rules_store_;
  std::string content_rules_dir_;
  bool content_rules_asked_ = false;
  // This platform while it lives, for work that may finish after it.
  std::shared_ptr<GtkPlatform*> alive_ = std::make_shared<GtkPlatform*>(this);
  std::map<std::string, std::unique_ptr<GtkWebWindow>, std::less<>> windows_;
  // Windows whose GTK widget is gone but whose object is still on the stack of a signal.
  std::vector<std::unique_ptr<GtkWebWindow>> retired_;
  GLibPtr<GMainLoop, &g_main_loop_unref> loop_;
  bool quit_requested_ = false;
};

}  // namespace tavlo::platform
