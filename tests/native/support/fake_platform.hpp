/*
 * Lets tests drive the application without a desktop: operations become recorded calls and changed
 * fields, and failure fields make chosen operations fail. init() stores the application's handlers
 * in the platform's setup, and a window created here holds a pointer to that same setup, so its
 * close() reaches them. Posted tasks run at once or wait in queues that a test empties by hand,
 * which puts the order of events in its control. Locks made here share one FakeLockWorld. The task
 * queues are guarded by a mutex; the other members are not, so they are for one thread at a time.
 */
#pragma once

// An in-memory windowing platform: windows are records, the event loop returns at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/platform.hpp"

namespace tavlo::testing {

// Closing or destroying sets a flag and leaves the object in place, so a test can still inspect it
// afterwards through FakePlatform::fake().
class FakeWindow final : public framework::Window {
 public:
  FakeWindow(framework::PlatformSetup* setup, const framework::WindowConfig& config,
             std::string url)
      : setup_(setup), config(config), url(std::move(url)) {
    state.width = config.inner_size.width;
    state.height = config.inner_size.height;
    state.decorated = config.decorations;
    // A new window counts as hidden whatever its configuration says, until show() flips this.
    state.visible = false;
  }

  [[nodiscard]] const std::string& label() const override { return config.label; }
  [[nodiscard]] framework::WindowGeometry geometry() const override { return state; }

  Result<void> show() override {
    return record("show", [&] { state.visible = true; });
  }
  Result<void> hide() override {
    return record("hide", [&] { state.visible = false; });
  }
  Result<void> set_focus() override {
    return record("set_focus", [&] { state.focused = true; });
  }
  Result<void> minimize() override {
    return record("minimize", [&] { state.minimized = true; });
  }
  Result<void> unminimize() override {
    return record("unminimize", [&] { state.minimized = false; });
  }
  // Only the flag changes: width and height keep the last size set, so a window of 800 by 600
  // still reports 800 by 600 while maximized.
  Result<void> maximize() override {
    return record("maximize", [&] { state.maximized = true; });
  }
  Result<void> unmaximize() override {
    return record("unmaximize", [&] { state.maximized = false; });
  }
  Result<void> set_fullscreen(bool on) override {
    return record("set_fullscreen", [&] { state.fullscreen = on; });
  }
  Result<void> set_decorations(bool on) override {
    return record("set_decorations", [&] { state.decorated = on; });
  }
  // The value is dropped and `state` is not touched: a test can see that the call came, not what
  // it carried.
  Result<void> set_always_on_top(bool) override {
    return record("set_always_on_top", [] {});
  }
  Result<void> set_position(framework::LogicalPosition position) override {
    return record("set_position", [&] { state.position = position; });
  }
  Result<void> set_size(double width, double height) override {
    return record("set_size", [&] {
      state.width = width;
      state.height = height;
    });
  }
  Result<void> center() override {
    return record("center", [] {});
  }
  Result<void> start_dragging() override {
    return record("start_dragging", [] {});
  }
  Result<void> request_user_attention() override {
    return record("request_user_attention", [] {});
  }
  Result<void> close() override {
    // Does not go through record(), so `fail_operations` has no effect here, and the result is a
    // success even when the close was prevented.
    calls.push_back("close");
    bool prevented = false;
    // The callback writes to a local by reference, so a handler has to prevent the close before it
    // returns and must not keep the callback for later.
    framework::WindowEvent event{framework::WindowEventKind::CloseRequested,
                                 [&prevented] { prevented = true; }};
    if (setup_->on_window_event) setup_->on_window_event(*this, event);
    if (!prevented) destroyed = true;
    return {};
  }
  Result<void> destroy() override {
    // No CloseRequested event is raised, so the application cannot prevent this, unlike close().
    calls.push_back("destroy");
    destroyed = true;
    return {};
  }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }
  void hold_settled() override { calls.emplace_back("hold_settled"); }

  // create_window() passes the address of FakePlatform::setup, not a copy, so the handlers used
  // are those in place when the event fires, even for a window created before init().
  framework::PlatformSetup* setup_;
  framework::WindowConfig config;
  std::string url;
  framework::WindowGeometry state;
  std::vector<std::string> calls;
  std::vector<std::string> scripts;
  bool destroyed = false;
  bool fail_operations = false;

 private:
  template <typename F>
  Result<void> record(const char* name, F&& effect) {
    // Logged before the failure check, so `calls` lists refused operations too, while the effect
    // runs only on success. With `fail_operations` set, show() logs "show", leaves `visible` alone
    // and returns the error "show failed".
    calls.emplace_back(name);
    if (fail_operations) return fail(std::string(name) + " failed");
    effect();
    return {};
  }
};

// A tray icon that keeps what it was built with; tests fire its events by hand.
class FakeTray final : public framework::Tray {
 public:
  FakeTray(framework::TrayConfig config, framework::TrayHandlers handlers)
      : config(std::move(config)), handlers(std::move(handlers)) {}
  [[nodiscard]] const std::string& id() const override { return config.id; }
  [[nodiscard]] bool shown() const override { return host; }

  // The id is not checked against the configured menu, so a test can also send one that no item
  // has.
  void choose(const std::string& item_id) const {
    if (handlers.on_menu_event) handlers.on_menu_event(framework::TrayMenuEvent{item_id});
  }
  void fire(const framework::TrayIconEvent& event) const {
    if (handlers.on_icon_event) handlers.on_icon_event(event);
  }

  framework::TrayConfig config;
  framework::TrayHandlers handlers;
  bool host = true;  // whether a notification-area host shows the icon; tests change it
};

// The lock's state across "processes": the test plays the other process through it.
struct FakeLockWorld {
  bool held_elsewhere = false;
  bool endpoint_elsewhere = true;  // whether the holder takes hand-offs
  int sends_before_endpoint = 0;   // the holder starts listening only after this many attempts
  int acquires_before_free = -1;   // the holder ends after this many acquisitions (never: -1)
  std::optional<std::string> acquire_failure;
  std::optional<std::string> listen_failure;
  std::optional<std::string> send_failure;  // e.g. an endpoint that is not this user's
  // What this process saw.
  std::string acquired_name;
  std::optional<framework::HandOffEndpoint> listening_on;
  std::vector<std::tuple<std::string, std::uint32_t, std::string>>
      sent;  // endpoint title, id, data
  framework::HandOffReceiver receiver;
  int released = 0;
};

class FakeInstanceLock final : public framework::InstanceLock {
 public:
  explicit FakeInstanceLock(FakeLockWorld& world) : world_(world) {}
  ~FakeInstanceLock() override {
    // Counts each lock that goes away, whether or not it acquired anything. Clearing the receiver
    // keeps a test from handing data to a listener whose lock is gone; `listening_on` stays for
    // inspection.
    ++world_.released;
    world_.receiver = nullptr;
  }
  Result<framework::LockOutcome> acquire(std::string_view name) override {
    // A scripted failure comes before anything is recorded, so `acquired_name` and the countdown
    // stay as they were.
    if (world_.acquire_failure) return fail(*world_.acquire_failure);
    world_.acquired_name = std::string(name);
    // The decrement sits last in the condition, so it happens only while the lock is held
    // elsewhere and a countdown is set. With 2, the first call sees 2 and the second sees 1, both
    // held; the third sees 0, frees the lock and acquires it. That leaves -1, which switches the
    // countdown off.
    if (world_.held_elsewhere && world_.acquires_before_free >= 0 &&
        world_.acquires_before_free-- == 0) {
      world_.held_elsewhere = false;
    }
    return world_.held_elsewhere ? framework::LockOutcome::HeldElsewhere
                                 : framework::LockOutcome::Acquired;
  }
  Result<void> listen(const framework::HandOffEndpoint& endpoint,
                      framework::HandOffReceiver receiver) override {
    if (world_.listen_failure) return fail(*world_.listen_failure);
    world_.listening_on = endpoint;
    world_.receiver = std::move(receiver);
    return {};
  }
  Result<framework::SendOutcome> send(const framework::HandOffEndpoint& endpoint,
                                      std::uint32_t data_id, std::string_view data) override {
    if (world_.send_failure) return fail(*world_.send_failure);
    // Recorded before the outcome is decided, so `sent` holds undelivered attempts as well, and
    // its size is the attempt count compared below. With `sends_before_endpoint` at 2, sizes 1 and
    // 2 give NoEndpoint and size 3 gives Delivered.
    world_.sent.emplace_back(endpoint.title, data_id, std::string(data));
    const bool listening = world_.endpoint_elsewhere &&
                           static_cast<int>(world_.sent.size()) > world_.sends_before_endpoint;
    return listening ? framework::SendOutcome::Delivered : framework::SendOutcome::NoEndpoint;
  }

 private:
  FakeLockWorld& world_;
};

class FakePlatform final : public framework::Platform {
 public:
  Result<void> init(framework::PlatformSetup setup) override {
    if (init_failure) return fail(*init_failure);
    this->setup = std::move(setup);
    initialized = true;
    return {};
  }
  Result<framework::Window*> create_window(const framework::WindowConfig& config,
                                           std::string_view url) override {
    if (create_failure) return fail(*create_failure);
    auto window = std::make_unique<FakeWindow>(&setup, config, std::string(url));
    auto* raw = window.get();
    // A second window with the same label replaces and destroys the first, so pointers to the
    // earlier one must no longer be used.
    windows_[config.label] = std::move(window);
    return static_cast<framework::Window*>(raw);
  }
  [[nodiscard]] framework::Window* window(std::string_view label) override {
    const auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : found->second.get();
  }
  [[nodiscard]] FakeWindow* fake(std::string_view label) {
    // The downcast holds because create_window() fills `windows_` with FakeWindow objects; an
    // unknown label stays null.
    return static_cast<FakeWindow*>(window(label));
  }
  [[nodiscard]] std::vector<framework::Window*> windows() override {
    std::vector<framework::Window*> all;
    // The map is sorted by label, so this is not the order of creation.
    for (auto& [label, window] : windows_) all.push_back(window.get());
    return all;
  }
  [[nodiscard]] std::vector<framework::LogicalRect> monitor_areas() override { return monitors; }
  void run() override { ++runs; }
  void quit() override { ++quits; }
  // Runs the task at once, or with `queue_posts` keeps it for run_posted() (tasks may come from
  // other threads, as on the real event loop).
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(posted_mutex_);
      if (queue_posts) {
        posted_.push_back(std::move(task));
        return;
      }
    }
    // Runs with the lock released, because the task may post again and would otherwise block on a
    // mutex its own thread holds.
    task();
  }
  // Kept until the test lets the time pass with run_delayed().
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(posted_mutex_);
    delayed_.emplace_back(delay, std::move(task));
  }
  [[nodiscard]] std::vector<std::chrono::milliseconds> delays() {
    std::lock_guard lock(posted_mutex_);
    std::vector<std::chrono::milliseconds> all;
    for (const auto& [delay, task] : delayed_) all.push_back(delay);
    return all;
  }
  // Runs the delayed tasks as if their time had come; returns how many ran.
  int run_delayed() {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> tasks;
    {
      std::lock_guard lock(posted_mutex_);
      // Taken out under the lock and run without it, so tasks may post or delay more work. What
      // they delay waits for the next call: a task that reschedules itself runs once per call.
      tasks.swap(delayed_);
    }
    // Runs in the order of posting, not by delay: a 500 ms task posted before a 100 ms one goes
    // first.
    for (auto& [delay, task] : tasks) task();
    return static_cast<int>(tasks.size());
  }
  [[nodiscard]] int posted_count() {
    std::lock_guard lock(posted_mutex_);
    return static_cast<int>(posted_.size());
  }
  // Runs the queued tasks on the calling thread; returns how many ran.
  int run_posted() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(posted_mutex_);
      // Tasks queued during this run are left for the next one, and the returned count covers just
      // this batch; to drain everything, a test repeats the call until it returns 0.
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
  }
  void show_error_dialog(std::string_view title, std::string_view text) override {
    dialogs.emplace_back(std::string(title), std::string(text));
  }
  Result<std::unique_ptr<framework::Tray>> create_tray(const framework::TrayConfig& config,
                                                       framework::TrayHandlers handlers) override {
    if (tray_failure) return fail(*tray_failure);
    auto tray = std::make_unique<FakeTray>(config, std::move(handlers));
    // The entry is not removed when the application drops its tray, so a test may use the pointer
    // only while that tray lives.
    trays.push_back(tray.get());
    return std::unique_ptr<framework::Tray>(std::move(tray));
  }
  std::unique_ptr<framework::InstanceLock> create_instance_lock() override {
    // The lock refers to `lock_world` instead of copying it, so it must go away before this
    // platform does.
    return std::make_unique<FakeInstanceLock>(lock_world);
  }
  std::vector<std::string> command_line() override { return arguments; }

  framework::PlatformSetup setup;
  std::optional<std::string> init_failure;
  std::optional<std::string> create_failure;
  std::vector<framework::LogicalRect> monitors{{0, 0, 1920, 1080}};
  std::vector<std::pair<std::string, std::string>> dialogs;
  std::optional<std::string> tray_failure;
  std::vector<FakeTray*> trays;  // owned by the application
  FakeLockWorld lock_world;
  std::vector<std::string> arguments{"/usr/bin/tavlo"};
  // post() reads this on whichever thread calls it, so set it before other threads start posting.
  // Tasks already queued when it is turned off still wait for run_posted().
  bool queue_posts = false;
  bool initialized = false;
  int runs = 0;
  int quits = 0;

 private:
  // Declared after `setup` and so destroyed before it, which keeps each window's pointer to the
  // setup valid for the window's whole life.
  std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed_;
};

}  // namespace tavlo::testing
