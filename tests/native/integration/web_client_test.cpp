// The embedded web client in real WebKitGTK windows under a virtual X server: the application
// scheme serves the page, its module script runs under the content-security policy (inline
// script does not), fetch and blob URLs work from the application's origin, and every window's
// commands are granted or refused by its own label. A page of another origin gets nothing.
//
// The shell is assembled in this process from the real platform, framework and generated context
// (the embedded dist/ and config/), plus one test plugin whose page script probes the page from
// inside and reports through the shell's own bridge. The product has no switch for this.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "platform/linux/gtk_window.hpp"

namespace tavlo {
namespace {

using framework::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Bounds one whole run of the loop, not each window. The probe's own waits, up to 15 s for
// rendering, 0.3 s for the inline script and 5 s for the worker, fit within it, so a page normally
// reports its own failure before the loop is cut off.
constexpr guint kTimeoutSeconds = 60;
constexpr std::string_view kReportCommand = "probe_report";
constexpr std::string_view kEchoCommand = "probe_echo";
constexpr std::string_view kRemoteOrigin = "https://remote.example/";
// Must equal the literal in kRemotePage. It tells the finished title, such as
// probe:{"global":...}, from the page's first title, "remote".
constexpr std::string_view kTitlePrefix = "probe:";

// Runs in every page of the application's origin, after the page's own scripts, like any plugin
// script; results go back through window.__TAVLO_SHELL__.
constexpr std::string_view kProbeScript = R"JS((() => {
  const shell = window.__TAVLO_SHELL__;
  const settle = (promise) => promise.then(
    (value) => ({ ok: true, value }),
    (error) => ({ ok: false, error: typeof error === "string" ? error : String(error && error.message) }));
  const waitFor = (test, ms) => new Promise((resolve) => {
    const start = Date.now();
    const tick = () => {
      if (test()) resolve(true);
      else if (Date.now() - start > ms) resolve(false);
      else setTimeout(tick, 50);
    };
    tick();
  });
  const headersOf = async (path) => {
    const response = await fetch(path);
    return {
      status: response.status,
      type: response.headers.get("content-type"),
      policy: response.headers.get("content-security-policy"),
      allowOrigin: response.headers.get("access-control-allow-origin"),
      text: await response.text(),
    };
  };
  window.addEventListener("load", async () => {
    const report = { label: shell ? shell.windowLabel : null, origin: location.origin };
    try {
      report.rendered = await waitFor(() => {
        const root = document.getElementById("root");
        return root !== null && root.childElementCount > 0;
      }, 15000);
      report.entryScripts = [...document.querySelectorAll("script[type=module][src]")].map((s) => s.src);
      report.preloads = [...document.querySelectorAll("link[rel=modulepreload]")].map((l) => l.href);

      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
      window.__probeInlineRan = false;
      const inline = document.createElement("script");
      inline.textContent = "window.__probeInlineRan = true;";
      document.head.appendChild(inline);
      await new Promise((resolve) => setTimeout(resolve, 300));
      report.inlineRan = window.__probeInlineRan;
      report.violations = violations;

      const page = await headersOf("/");
      report.page = { status: page.status, type: page.type, policy: page.policy, allowOrigin: page.allowOrigin };
      const entry = report.entryScripts.length > 0 ? await headersOf(report.entryScripts[0]) : null;
      report.entry = entry && { status: entry.status, type: entry.type, policy: entry.policy, allowOrigin: entry.allowOrigin };
      report.preloadsServed = [];
      for (const href of report.preloads) report.preloadsServed.push((await headersOf(href)).status);
      report.escapedSameAsPlain = (await headersOf("/tavlo%2Dmark.svg")).text === (await headersOf("/tavlo-mark.svg")).text;
      report.unknownIsPage = (await headersOf("/assets/missing-Zz9.js")).text.includes('id="root"');

      const blobModule = URL.createObjectURL(new Blob(["export default 6 * 7;"], { type: "text/javascript" }));
      report.blobModule = await settle(import(blobModule).then((module) => module.default));
      const blobWorker = URL.createObjectURL(new Blob(["postMessage(6 * 7);"], { type: "text/javascript" }));
      report.blobWorker = await new Promise((resolve) => {
        const worker = new Worker(blobWorker);
        worker.onmessage = (event) => resolve(event.data);
        worker.onerror = () => resolve("error");
        setTimeout(() => resolve("timeout"), 5000);
      });

      report.commands = {};
      for (const key of __KEYS__) report.commands[key] = await settle(shell.invoke(key, {}));
    } catch (error) {
      report.failure = String(error && error.stack ? error.stack : error);
    }
    await shell.invoke(__REPORT__, report);
  });
})();)JS";

// Each window invokes every key with empty arguments, and the answers are stored under the same
// strings. The grants differ by label: set_focus is for both windows, minimize and http fetch for
// main, set_fullscreen for person-call. The tests look keys up with at(), so one removed here
// makes a lookup throw.
constexpr std::string_view kProbedKeys[] = {
    "probe_echo",
    "plugin:window|set_focus",
    "plugin:window|minimize",
    "plugin:window|set_fullscreen",
    "plugin:http|fetch",
};

// A page that did not come from the application's scheme: it tries the message channel directly
// and leaves its findings in the document title.
constexpr std::string_view kRemotePage = R"HTML(<!doctype html><title>remote</title><script>
(async () => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const results = { global: typeof window.__TAVLO_SHELL__, channel: !!(handlers && handlers.tavlo) };
  const post = async (key) => {
    try { return "answered " + (await handlers.tavlo.postMessage(JSON.stringify({ key, args: {} }))); }
    catch (error) { return "refused " + (error && error.message ? error.message : String(error)); }
  };
  if (results.channel) {
    results.echo = await post("probe_echo");
    results.focus = await post("plugin:window|set_focus");
  }
  document.title = "probe:" + JSON.stringify(results);
})();
</script>)HTML";

// Fills the two placeholders with JSON text, which is also valid JavaScript: an array for the loop
// over the keys and a quoted string for the report command.
std::string probe_script() {
  std::string script(kProbeScript);
  Json keys = Json::array();
  for (const auto key : kProbedKeys) keys.push_back(key);
  // The lengths 8 and 10 are those of the placeholders and must change with them. Each placeholder
  // occurs once, as replace() touches only the first match; if one were missing, find() would give
  // npos and replace() would throw.
  script.replace(script.find("__KEYS__"), 8, keys.dump());
  script.replace(script.find("__REPORT__"), 10, Json(std::string(kReportCommand)).dump());
  return script;
}

// Supplies only the page script. The commands that script sends under the probe_ names are
// answered by the handler installed in SetUp.
class ProbePlugin final : public framework::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "probe"; }
  [[nodiscard]] std::string init_script() const override { return probe_script(); }
};

// GLib hands back a bare pointer, so the caller must pass exactly a framework::Platform*; the cast
// cannot adjust a pointer to another type.
gboolean quit_loop(gpointer platform) {
  static_cast<framework::Platform*>(platform)->quit();
  return G_SOURCE_REMOVE;
}

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::Builder builder(&framework::create_default_platform);
    builder.plugin(std::make_unique<ProbePlugin>());
    // Returning true claims the command; false leaves any name other than the two probe commands
    // unhandled here.
    builder.invoke_handler([this](framework::App& app, const framework::Invocation& invocation) {
      if (invocation.command == kEchoCommand) {
        // Counted before the answer goes out, so the tally shows that the handler ran even if the
        // page never sees the reply.
        ++echoes_[invocation.window_label];
        invocation.responder.resolve(invocation.window_label);
        return true;
      }
      if (invocation.command != kReportCommand) return false;
      // Keyed by the label the shell attached to the call, not the one the page claims in its
      // report. A second report from the same window replaces the first and does not raise the
      // count.
      reports_[invocation.window_label] = invocation.args;
      invocation.responder.resolve(nullptr);
      // Ends the loop once enough distinct windows have reported. With an expected count of 0 this
      // never matches, since the map already holds at least one entry here.
      if (reports_.size() == expected_reports_) app.platform().quit();
      return true;
    });
    // Kept in the fixture because open() copies its first window's configuration and the policy
    // check reads its script hashes.
    context_ = build_generated_context(generated_asset_descriptor());
    auto app = builder.build(context_);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use app_
    // without checking it.
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  // Copies the first configured window and changes only the label, so differences between two
  // windows' answers come from the label. The configuration must list at least one window. A
  // failed creation is recorded and gives nullptr, which callers have to check before going on.
  framework::Window* open(std::string_view label) {
    auto config = context_.config.windows.front();
    config.label = std::string(label);
    auto window = app_->create_window(config);
    EXPECT_TRUE(window.ok()) << window.error();
    return window.ok() ? window.value() : nullptr;
  }

  // Runs the event loop until the handlers end it, or the timeout does.
  void run_loop() {
    // Without this source, a page that never reports would keep run() from returning. A timeout is
    // not a failure in itself; the test notices it by the missing reports or title.
    const auto timeout = g_timeout_add_seconds(kTimeoutSeconds, &quit_loop, &app_->platform());
    app_->platform().run();
    g_source_remove(timeout);
  }

  framework::Context context_;
  std::unique_ptr<framework::App> app_;
  // Set before run_loop(); left at 0 when something other than reports ends the loop.
  std::size_t expected_reports_ = 0;
  std::map<std::string, Json> reports_;
  std::map<std::string, int> echoes_;
};

// Throws if the key or the whole "commands" object is absent, as it is when the probe failed
// early; check "failure" first.
Json command(const Json& report, std::string_view key) {
  return report.at("commands").at(std::string(key));
}

TEST_F(WebClientTest, ThePageRunsItsModuleScriptUnderThePolicyAndEachWindowKeepsItsGrants) {
  // Set before the windows open, so that the handler knows the target by the time the first report
  // arrives.
  expected_reports_ = 2;
  ASSERT_NE(open("main"), nullptr);
  ASSERT_NE(open("person-call"), nullptr);
  run_loop();
  ASSERT_EQ(reports_.size(), 2U) << "a window did not report within " << kTimeoutSeconds << " s";

  std::string expected_hashes;
  // Each hash gets a leading space, so hashes a and b give " a b". The policy must therefore list
  // them side by side and in the table's order.
  for (const auto hash : context_.assets.script_hashes())
    expected_hashes += " " + std::string(hash);

  for (const auto& [label, report] : reports_) {
    SCOPED_TRACE(label);
    // The message is evaluated only when the assertion fails, so at("failure") does not throw on a
    // good report. A probe that failed stopped where it threw and lacks the later fields, so the
    // test ends here.
    ASSERT_FALSE(report.contains("failure")) << report.at("failure");
    EXPECT_EQ(report.at("label"), label) << "the page's label differs from the shell's";
    EXPECT_EQ(report.at("origin"), "tavlo://localhost");
    EXPECT_EQ(report.at("rendered"), true) << "the entry module script did not render the page";

    EXPECT_EQ(report.at("inlineRan"), false) << "inline script ran despite the policy";
    // The page records the violated directive's name. The substring accepts both script-src and
    // the narrower script-src-elem that engines may report for a script element.
    EXPECT_THAT(report.at("violations").dump(), HasSubstr("script-src"));

    const auto& page = report.at("page");
    EXPECT_EQ(page.at("status"), 200);
    EXPECT_THAT(page.at("type").get<std::string>(), StartsWith("text/html"));
    EXPECT_EQ(page.at("allowOrigin"), "tavlo://localhost");
    // A missing header arrives as null, on which get<std::string>() would throw, so the type is
    // asserted first.
    ASSERT_TRUE(page.at("policy").is_string());
    EXPECT_THAT(page.at("policy").get<std::string>(), HasSubstr(expected_hashes));
    const auto& entry = report.at("entry");
    ASSERT_TRUE(entry.is_object()) << "the page has no module entry script";
    EXPECT_THAT(entry.at("type").get<std::string>(), StartsWith("text/javascript"));
    // Only the page carries the policy; fetch gives null for a header that the script's response
    // does not have.
    EXPECT_TRUE(entry.at("policy").is_null());
    EXPECT_EQ(entry.at("allowOrigin"), "tavlo://localhost");
    for (const auto& status : report.at("preloadsServed")) EXPECT_EQ(status, 200);
    // %2D is an escaped hyphen, so both paths must lead to the same content.
    EXPECT_EQ(report.at("escapedSameAsPlain"), true);
    // A path with no asset is answered with the page, recognised by its root element, rather than
    // with an error.
    EXPECT_EQ(report.at("unknownIsPage"), true);

    EXPECT_EQ(report.at("blobModule"), (Json{{"ok", true}, {"value", 42}}));
    // The worker posts the number 42; a blocked or silent worker would leave the string "error" or
    // "timeout" here instead.
    EXPECT_EQ(report.at("blobWorker"), 42);

    // Application commands are open to every window; the label is the shell's.
    EXPECT_EQ(command(report, "probe_echo"), (Json{{"ok", true}, {"value", label}}));
    // Granted to both: whatever the window plugin answers, it is not the grant check's refusal.
    const auto focus = command(report, "plugin:window|set_focus");
    if (!focus.at("ok").get<bool>()) {
      EXPECT_THAT(focus.at("error").get<std::string>(), ::testing::Not(HasSubstr("ACL")));
    }
  }

  // Builds the whole settled answer, so EXPECT_EQ demands the exact refusal. EXPECT_NE accepts any
  // other outcome, including a plugin's own error about the empty arguments, because only the
  // grant is under test.
  const auto refused = [](std::string_view key) {
    return Json{{"ok", false}, {"error", "Command " + std::string(key) + " not allowed by ACL"}};
  };
  const auto& main = reports_.at("main");
  EXPECT_EQ(command(main, "plugin:window|set_fullscreen"), refused("plugin:window|set_fullscreen"));
  EXPECT_NE(command(main, "plugin:window|minimize"), refused("plugin:window|minimize"));
  EXPECT_NE(command(main, "plugin:http|fetch"), refused("plugin:http|fetch"));
  // The mirror image of main: what one window may call, the other is refused, which shows that
  // grants follow the label and are not shared.
  const auto& call = reports_.at("person-call");
  EXPECT_EQ(command(call, "plugin:window|minimize"), refused("plugin:window|minimize"));
  EXPECT_EQ(command(call, "plugin:http|fetch"), refused("plugin:http|fetch"));
  EXPECT_NE(command(call, "plugin:window|set_fullscreen"), refused("plugin:window|set_fullscreen"));
}

TEST_F(WebClientTest, APageOfAnotherOriginGetsNeitherTheBridgeNorAnyCommand) {
  // The web view is reached through the GTK type. The cast gives nullptr for a failed open() as
  // well as for another window type, so one assertion covers both.
  auto* window = dynamic_cast<platform::GtkWebWindow*>(open("main"));
  ASSERT_NE(window, nullptr);
  // Content under a remote URL, as if a navigation had taken the window away: the window's own
  // navigation rules, which would send it back to the application, are taken out of the way.
  for (const auto* signal : {"decide-policy", "load-changed", "load-failed"}) {
    // Matches on signal and user data only; the zero and null arguments are ignored. Handlers
    // connected with data other than this window stay in place.
    g_signal_handlers_disconnect_matched(
        window->web_view(), static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
        g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr, window);
  }
  // The HTML is handed over directly, and the base address gives it the remote origin without
  // fetching the page from there.
  webkit_web_view_load_html(window->web_view(), std::string(kRemotePage).c_str(),
                            std::string(kRemoteOrigin).c_str());
  std::string title;
  // A GLib callback has to be a lambda without captures, so its state travels through this struct.
  // It lives on the stack and must outlast the timer.
  struct Poll {
    platform::GtkWebWindow* window;
    framework::Platform* platform;
    std::string* title;
  } poll{window, &app_->platform(), &title};
  const auto poller = g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* poll = static_cast<Poll*>(data);
        const char* current = webkit_web_view_get_title(poll->window->web_view());
        // The title can be null before the page sets one, and is "remote" while the script still
        // awaits its answers; both mean polling again in 100 ms.
        if (current == nullptr || !std::string_view(current).starts_with(kTitlePrefix)) {
          return G_SOURCE_CONTINUE;
        }
        *poll->title = current;
        poll->platform->quit();
        return G_SOURCE_REMOVE;
      },
      &poll);
  run_loop();
  // An empty title means that the timeout ended the loop with the poller still installed. It is
  // removed before the assertion can return, since its data points at locals of this test.
  if (title.empty()) g_source_remove(poller);
  ASSERT_THAT(title, StartsWith(kTitlePrefix)) << "the remote page did not finish";

  const auto results = Json::parse(title.substr(kTitlePrefix.size()));
  EXPECT_EQ(results.at("global"), "undefined");
  // The channel may or may not be visible to a remote page. If it is, each message must be
  // refused, and post() puts "refused " before the error's text.
  if (results.at("channel").get<bool>()) {
    // Refused as any sender without the top frame's secret, before its message is read.
    EXPECT_EQ(results.at("echo"), "refused not allowed from this sender");
    EXPECT_EQ(results.at("focus"), "refused not allowed from this sender");
  }
  // Checks the application's side as well, independently of what the page says. A label never
  // counted reads as 0.
  EXPECT_EQ(echoes_["main"], 0) << "an application command ran for a remote page";
}

}  // namespace
}  // namespace tavlo
