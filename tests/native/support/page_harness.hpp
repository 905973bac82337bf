#pragma once

// The real framework, GTK/WebKit platform and embedded client in the test's own process: the
// test drives the page with scripts, and the page reports back through the test's own "report"
// application command. Integration tests only (it needs a display).

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "support/process.hpp"

namespace tavlo::testing {

class PageHarness {
 public:
  using Json = nlohmann::json;
  static constexpr std::string_view kReport = "report";

  // `configure` adds the plugins and hooks the test needs to the builder; `commands` answers the
  // application commands other than the report; `adjust` changes the generated context.
  explicit PageHarness(const std::function<void(framework::Builder&)>& configure = {},
                       framework::AppCommandHandler commands = {},
                       const std::function<void(framework::Context&)>& adjust = {}) {
    framework::Builder builder(&framework::create_default_platform);
    if (configure) configure(builder);
    builder.invoke_handler([this, commands = std::move(commands)](
                               framework::App& app, const framework::Invocation& invocation) {
      if (invocation.command != kReport) return commands ? commands(app, invocation) : false;
      // The readiness probe is sent again until one comes back, so answers to it may still
      // arrive after the test began: they are counted apart and never taken for a report.
      if (invocation.args == Json({{"ready", true}})) {
        ++ready_answers;
      } else {
        reports.push_back(invocation.args);
      }
      invocation.responder.resolve(nullptr);
      return true;
    });
    auto context = build_generated_context(generated_asset_descriptor());
    if (adjust) adjust(context);
    auto app = builder.build(std::move(context));
    if (!app) {
      ADD_FAILURE() << app.error();
      return;
    }
    app_ = std::move(app.value());
    auto window = app_->create_window(*framework::find_window(app_->config(), "main"));
    if (!window) {
      ADD_FAILURE() << window.error();
      return;
    }
    main = window.value();
    // Ready once the page's bridge answers.
    EXPECT_TRUE(eventually([&] {
      run("window.__TAVLO_SHELL__ && window.__TAVLO_SHELL__.invoke('report', {ready: true})");
      pump();
      return ready_answers > 0;
    })) << "the page never answered";
  }
  // Returned only by copy elision: the report handler holds `this`.
  PageHarness(const PageHarness&) = delete;
  PageHarness& operator=(const PageHarness&) = delete;

  static void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  void run(const std::string& script) const { main->evaluate_script(script); }

  // Invokes `key` from the page and returns the page's report of the outcome.
  Json invoke(const std::string& key, const Json& args = Json::object()) {
    const auto before = reports.size();
    run("window.__TAVLO_SHELL__.invoke(" + Json(key).dump() + ", " + args.dump() +
        ").then((value) => window.__TAVLO_SHELL__.invoke('report', {ok: true, value}),"
        " (error) => window.__TAVLO_SHELL__.invoke('report', {ok: false, error: String(error)}))");
    EXPECT_TRUE(await_reports(before + 1)) << key << " never came back";
    return reports.size() > before ? reports[before] : Json();
  }

  // Waits until the page sent `count` reports or more.
  bool await_reports(std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    return eventually(
        [&] {
          pump();
          return reports.size() >= count;
        },
        timeout);
  }

  // The application, for the windows its pages open.
  [[nodiscard]] framework::App& app() const { return *app_; }

  framework::Window* main = nullptr;
  std::vector<Json> reports;
  std::size_t ready_answers = 0;

 private:
  std::unique_ptr<framework::App> app_;
};

}  // namespace tavlo::testing
