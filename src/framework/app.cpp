#include "framework/app.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "framework/app_info.hpp"
#include "framework/asset_protocol.hpp"
#include "framework/capabilities.hpp"
#include "framework/event_listeners.hpp"
#include "framework/fatal.hpp"
#include "framework/http_fetch.hpp"
#include "framework/opener.hpp"
#include "framework/page_bridge.hpp"
#include "framework/page_permissions.hpp"
#include "framework/resources.hpp"
#include "framework/webview_commands.hpp"
#include "framework/window_commands.hpp"
#include "framework/window_holds.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kSetupFailure = "Failed to setup app: ";
constexpr std::string_view kSetupHookFailure = "error encountered during setup hook: ";
// Longer than any key the shell knows; a longer one is refused before it is echoed anywhere.
constexpr std::size_t kMaxCommandKeyBytes = 256;
constexpr std::string_view kKeyTooLong = "Command key too long";
// The fetch's largest request body, in base64, with its largest headers, still fits a message.
static_assert(kMaxPageMessageBytes >
              (kMaxFetchRequestBodyBytes + 2) / 3 * 4 + 2 * kMaxFetchRequestHeaderBytes);

struct CommandKey {
  bool plugin_key = false;   // begins with "plugin:": only the grants decide what it reaches
  std::string_view plugin;   // the plugin's name; may be empty in a malformed key
  std::string_view command;  // the application command, or the part after "|"
};

CommandKey split_key(std::string_view key) {
  if (!key.starts_with(kPluginKeyPrefix)) return {false, {}, key};
  const auto rest = key.substr(kPluginKeyPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, rest, {}};
  return {true, rest.substr(0, bar), rest.substr(bar + 1)};
}

}  // namespace

std::string app_url(std::string_view page) {
  std::string url(kAppOrigin);
  url += '/';
  url += page.starts_with('/') ? page.substr(1) : page;
  return url;
}

App::App(Context context, std::unique_ptr<Platform> platform,
         std::vector<std::unique_ptr<Plugin>> plugins, SetupHook setup, WindowEventHook on_event,
         AppCommandHandler on_command)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      plugins_(std::move(plugins)),
      setup_(std::move(setup)),
      on_event_(std::move(on_event)),
      on_command_(std::move(on_command)) {
  core_.push_back(std::make_unique<AppInfoPlugin>());
  core_.push_back(std::make_unique<WindowCommandsPlugin>());
  core_.push_back(std::make_unique<ResourcesPlugin>());
  core_.push_back(std::make_unique<EventListenersPlugin>());
  core_.push_back(std::make_unique<WebviewCommandsPlugin>());
  core_.push_back(std::make_unique<WindowHoldsPlugin>());
}

App::~App() = default;

std::vector<Plugin*> App::all_plugins() const {
  std::vector<Plugin*> all;
  for (const auto& plugin : core_) all.push_back(plugin.get());
  for (const auto& plugin : plugins_) all.push_back(plugin.get());
  return all;
}

Result<void> App::initialize() {
  PlatformSetup setup;
  setup.scheme = std::string(kAppScheme);
  setup.application_id = context_.config.identifier;
  setup.automation = automation_from_command_line(platform_->command_line());
  if (!context_.config.windows.empty()) {
    setup.automation_window = context_.config.windows.front().label;
  }
  setup.application_name = context_.config.product_name;
  setup.application_version = context_.config.version;
  setup.first_frame = first_frame_;
  if (first_frame_) {
    for (const auto& raster : context_.asset_rasters) {
      if (raster.path == first_frame_->image_path) setup.first_frame_image.push_back(raster);
    }
  }
  setup.serve = [this](std::string_view path) {
    return serve_asset(context_.assets, context_.config.security_policy, path, kAppOrigin);
  };
  setup.on_message = [this](PostedMessage message, const Responder& responder) {
    receive(std::move(message), responder);
  };
  setup.on_permission_request = &decide_permission;
  setup.on_navigation = [this](const NavigationRequest& request) { return navigate(request); };
  setup.on_window_event = [this](Window& window, const WindowEvent& event) {
    on_window_event(window, event);
  };
  setup.on_terminate = [this] { exit(0); };
  for (auto* plugin : all_plugins()) {
    if (auto script = plugin->init_script(); !script.empty()) {
      setup.init_scripts.push_back(std::move(script));
    }
  }
  TRY_VOID(platform_->init(std::move(setup)));
  for (auto* plugin : all_plugins()) {
    TRY_VOID(plugin->initialize(*this));
  }
  return {};
}

Result<Window*> App::create_window(const WindowConfig& config) {
  Window* window = TRY(platform_->create_window(config, app_url(config.page)));
  for (auto* plugin : all_plugins()) plugin->on_window_created(*this, *window);
  // Shown only now, so a restored size and position never flicker into place.
  if (config.visible) (void)window->show();
  if (config.visible && config.focus) (void)window->set_focus();
  return window;
}

void App::run() {
  for (const auto& config : context_.config.windows) {
    auto created = create_window(config);
    if (!created) fatal(std::string(kSetupFailure) + created.error());
  }
  if (setup_) {
    if (auto result = setup_(*this); !result) {
      fatal(std::string(kSetupFailure) + std::string(kSetupHookFailure) + result.error());
    }
  }
  if (quit_wait_.phase() != QuitWait::Phase::Released) platform_->run();
  finish_exit();
}

Result<Tray*> App::create_tray(const TrayConfig& config, TrayMenuHandler on_menu_event,
                               TrayIconHandler on_icon_event) {
  TRY_VOID(validate_tray_config(config));
  TrayHandlers handlers;
  if (on_menu_event) {
    handlers.on_menu_event = [this, handler = std::move(on_menu_event)](
                                 const TrayMenuEvent& event) { handler(*this, event); };
  }
  if (on_icon_event) {
    handlers.on_icon_event = [this, handler = std::move(on_icon_event)](
                                 const TrayIconEvent& event) { handler(*this, event); };
  }
  auto tray = TRY(platform_->create_tray(config, std::move(handlers)));
  trays_.push_back(std::move(tray));
  return trays_.back().get();
}

const Tray* App::tray(std::string_view id) const {
  for (const auto& tray : trays_) {
    if (tray->id() == id) return tray.get();
  }
  return nullptr;
}

void App::exit(int code) {
  if (!exit_code_) exit_code_ = code;
  switch (quit_wait_.phase()) {
    case QuitWait::Phase::Released:
      platform_->quit();
      return;
    case QuitWait::Phase::Waiting:
      // The pages were told already; their answers or the timer end the loop.
      return;
    case QuitWait::Phase::Idle:
      break;
  }
  std::vector<std::string> listening;
  if (const auto* events = plugin<EventListenersPlugin>()) {
    for (auto* window : platform_->windows()) {
      if (events->listens(window->label(), kQuitRequestedEvent)) {
        listening.push_back(window->label());
      }
    }
  }
  if (quit_wait_.begin(listening)) {
    platform_->quit();
    return;
  }
  for (const auto& label : listening) {
    if (auto* window = platform_->window(label)) {
      window->evaluate_script(page_event_script(kQuitRequestedEvent, Json::object()));
    }
  }
  platform_->post_after(kQuitFlushWait, [this] {
    if (quit_wait_.expire()) platform_->quit();
  });
}

void App::page_ready_to_quit(std::string_view window_label) {
  if (quit_wait_.answer(window_label)) platform_->quit();
}

void App::finish_exit() {
  if (!exited_) {
    exited_ = true;
    for (auto* plugin : all_plugins()) plugin->on_exit(*this);
  }
  std::fflush(nullptr);
  // The toolkit's own atexit handlers are not safe once the loop has ended.
  std::_Exit(exit_code_.value_or(0));
}

void App::on_window_event(Window& window, const WindowEvent& event) {
  for (auto* plugin : all_plugins()) plugin->on_window_event(*this, window, event);
  if (on_event_) on_event_(*this, window, event);
  if (event.kind == WindowEventKind::PageGone || event.kind == WindowEventKind::PageLost) {
    // A dead page cannot answer the quit.
    page_ready_to_quit(window.label());
  }
  if (event.kind == WindowEventKind::Destroyed) {
    // A page gone cannot answer the quit any more.
    page_ready_to_quit(window.label());
    // The last window gone ends the application, as long as nothing keeps it alive.
    bool others = false;
    for (auto* other : platform_->windows()) others = others || other != &window;
    if (!others) exit(0);
  }
}

void App::receive(PostedMessage message, const Responder& responder) {
  if (!message.body && !message.oversized) {
    responder.reject(std::string(kMalformedMessageText));
    return;
  }
  if (message.oversized || message.body->size() > kMaxPageMessageBytes) {
    responder.reject(std::string(kMessageTooLargeText));
    return;
  }
  // Every frame of the page, of whatever origin, posts to the same handler: only the top frame's
  // bridge knows the secret, and nothing of a body from another sender is read, however large.
  if (!sent_by_bridge(*message.body, message.page_secret)) {
    responder.reject(std::string(kForeignSenderText));
    return;
  }
  auto content = decode_page_message(*message.body);
  if (!content) {
    responder.reject(content.error());
    return;
  }
  // A body that names a second secret after the bridge's is not the bridge's.
  if (!page_secret_matches(message.page_secret, content->secret)) {
    responder.reject(std::string(kForeignSenderText));
    return;
  }
  dispatch(PageMessage{std::move(message.window_label), std::move(message.page_url),
                       std::move(content->key), std::move(content->args)},
           responder);
}

void App::dispatch(PageMessage message, const Responder& responder) {
  if (message.key.size() > kMaxCommandKeyBytes) {
    responder.reject(std::string(kKeyTooLong));
    return;
  }
  // Only the application's own pages may reach the shell at all: a page the web view reached by
  // navigation must not read the session, whatever the command.
  const bool local_page = is_app_page(message.page_url);
  if (!local_page) {
    responder.reject(not_allowed_text(message.key));
    return;
  }
  const auto key = split_key(message.key);
  Invocation invocation{
      std::string(key.command), std::move(message.args), message.window_label, responder, {}};
  if (!invocation.args.is_object()) invocation.args = Json::object();
  if (!key.plugin_key) {
    if (!on_command_ || !on_command_(*this, invocation)) {
      responder.reject("Command " + std::string(key.command) + " not found");
    }
    return;
  }
  auto scope = authorize(context_.capabilities, message.key, message.window_label, local_page);
  if (!scope) {
    responder.reject(scope.error());
    return;
  }
  invocation.scope = std::move(scope.value());
  // A "plugin:" key names a plugin and a command; anything less reaches nothing.
  if (key.plugin.empty() || key.command.empty()) {
    responder.reject("Command " + std::string(key.command) + " not found");
    return;
  }
  // A registered plugin of a core service's name stands in for that service.
  std::vector<Plugin*> handlers;
  for (const auto& plugin : plugins_) handlers.push_back(plugin.get());
  for (const auto& plugin : core_) handlers.push_back(plugin.get());
  for (auto* plugin : handlers) {
    if (plugin->name() != key.plugin) continue;
    if (plugin->handle(*this, invocation)) return;
    break;
  }
  responder.reject("Command " + std::string(key.command) + " not found");
}

NavigationVerdict App::navigate(const NavigationRequest& request) {
  const auto verdict = judge_navigation(request);
  if (verdict == NavigationVerdict::OpenWithSystem) {
    // Nobody waits for the answer: a refused or failed open leaves the page as it is.
    dispatch(PageMessage{request.window_label, app_url(""), std::string(kOpenUrlKey),
                         Json{{"url", request.url}}},
             Responder([](const Reply&) {}));
  }
  return verdict;
}

Builder::Builder(std::function<std::unique_ptr<Platform>()> make_platform)
    : make_platform_(std::move(make_platform)) {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  on_event_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(AppCommandHandler handler) {
  on_command_ = std::move(handler);
  return *this;
}

Builder& Builder::first_frame(FirstFrame frame) {
  first_frame_ = std::move(frame);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(Context context) {
  auto app = std::make_unique<App>(std::move(context), make_platform_(), std::move(plugins_),
                                   std::move(setup_), std::move(on_event_), std::move(on_command_));
  app->first_frame_ = std::move(first_frame_);
  TRY_VOID(app->initialize());
  return app;
}

}  // namespace tavlo::framework
