// Only the application's own top frame reaches the shell. A script message handler is exposed to
// every frame of the page and the engine does not say which one posted; a child frame of the app
// page (an about:blank frame, driven by the page) and a frame of another origin (its own script)
// post every application command and a plugin command straight to the handler: all are refused
// and none reaches a handler, while the top frame is still served.

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/page_message.hpp"
#include "support/allocation_meter.hpp"
#include "support/page_harness.hpp"

namespace tavlo {
namespace {

using framework::Json;
using testing::PageHarness;

const std::vector<std::string> kApplicationCommands = {"read_session", "write_session",
                                                       "clear_session", "set_incoming_ringtone"};
constexpr std::string_view kPluginCommand = "plugin:app|version";

// The arguments every probe sends, so the client's own start-up calls are told apart.
const Json kProbeArgs = {{"serialized", "probe"}, {"playing", false}};

// Posts every command through `handler` (the frame's own message handler) and resolves with one
// line per command: its key, then "served" or "refused".
std::string post_all_script(const std::string& handler) {
  Json keys = kApplicationCommands;
  keys.push_back(std::string(kPluginCommand));
  return "const keys = " + keys.dump() +
         ";\n"
         "const post = async (key) => " +
         handler + ".postMessage(JSON.stringify({ key, args: " + kProbeArgs.dump() +
         " }))"
         ".then(() => key + ' served', () => key + ' refused');\n";
}

std::vector<std::string> all_refused() {
  std::vector<std::string> lines;
  for (const auto& name : kApplicationCommands) lines.push_back(name + " refused");
  lines.push_back(std::string(kPluginCommand) + " refused");
  return lines;
}

// Answers the application commands and notes which probes reached the application.
framework::AppCommandHandler record_into(std::vector<std::string>& reached) {
  return [&reached](framework::App&, const framework::Invocation& invocation) {
    for (const auto& name : kApplicationCommands) {
      if (invocation.command != name) continue;
      if (invocation.args == kProbeArgs) reached.push_back(name);
      invocation.responder.resolve(nullptr);
      return true;
    }
    return false;
  };
}

// A frame of another origin allowed in, as the map provider's is.
void allow_any_frame(framework::Context& context) {
  context.config.security_policy.directives.clear();
}

// The script of the frame of another origin: it finds the top frame's bridge out of its reach,
// posts every command through its own handler and hands its lines up by postMessage.
std::string foreign_frame_script() {
  return post_all_script("window.webkit.messageHandlers.tavlo") +
         "let bridge;\n"
         "try { bridge = typeof parent.__TAVLO_SHELL__.invoke; } catch (error) { bridge = 'out of"
         " reach'; }\n"
         "Promise.all(keys.map(post)).then((lines) => parent.postMessage({ lines, bridge }, '*'),"
         " (error) => parent.postMessage({ lines: [String(error)], bridge }, '*'));";
}

// The policy's source for an inline script: "'sha256-…'" of its text.
std::string script_hash_source(const std::string& script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()),
                    static_cast<gssize>(script.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest.data(), length);
  std::string source = "'sha256-" + std::string(encoded) + "'";
  g_free(encoded);
  return source;
}

// Frames of any origin allowed in, as the map provider's is, and the foreign frame's script
// admitted: a sandboxed document inherits the page's policy, which admits no other inline script.
void allow_any_frame_and_its_script(framework::Context& context) {
  allow_any_frame(context);
  context.config.security_policy.directives.push_back(
      {"script-src", {script_hash_source(foreign_frame_script())}});
}

TEST(BridgeSender, ChildAndForeignFramesAreRefusedEveryCommandAndTheTopFrameIsStillServed) {
  std::vector<std::string> reached;
  PageHarness page({}, record_into(reached), &allow_any_frame_and_its_script);
  ASSERT_NE(page.main, nullptr);

  // The child frame of the app's own origin, posting through its own handler.
  page.run(
      "(() => {\n"
      "  const frame = document.createElement('iframe');\n"
      "  document.body.append(frame);\n"
      "  const child = frame.contentWindow;\n" +
      post_all_script("child.webkit.messageHandlers.tavlo") +
      "  Promise.all(keys.map(post)).then(\n"
      "    (lines) => window.__TAVLO_SHELL__.invoke('report', { from: 'child', lines }),\n"
      "    (error) => window.__TAVLO_SHELL__.invoke('report', { from: 'child', lines: "
      "[String(error)] }));\n"
      "})();");
  page.run(
      "window.addEventListener('message', (event) => {\n"
      "  if (!event.data || !Array.isArray(event.data.lines)) return;\n"
      "  window.__TAVLO_SHELL__.invoke('report', { from: 'foreign', origin: event.origin,"
      " lines: event.data.lines, bridge: event.data.bridge });\n"
      "});\n"
      "const foreign = document.createElement('iframe');\n"
      "foreign.sandbox = 'allow-scripts';\n"
      // A sandboxed document of its own (an opaque origin): the shell refuses to load another
      // site's page into a frame at all.
      "foreign.srcdoc = " +
      Json("<script>" + foreign_frame_script() + "</script>").dump() +
      ";\n"
      "document.body.append(foreign);");
  ASSERT_TRUE(page.await_reports(2, std::chrono::seconds(30)))
      << "the frames never reported: " << Json(page.reports).dump();

  std::vector<std::string> senders;
  for (const auto& report : page.reports) {
    senders.push_back(report.at("from").get<std::string>());
    EXPECT_EQ(report.at("lines").get<std::vector<std::string>>(), all_refused()) << report.dump();
    if (report.at("from") == "foreign") {
      EXPECT_EQ(report.at("bridge"), "out of reach");
    }
  }
  std::sort(senders.begin(), senders.end());
  EXPECT_EQ(senders, (std::vector<std::string>{"child", "foreign"}));
  EXPECT_EQ(reached, std::vector<std::string>{});

  // The top frame is served as before, application and plugin commands alike.
  const auto session = page.invoke("read_session", kProbeArgs);
  EXPECT_EQ(session.at("ok"), true) << session.dump();
  const auto version = page.invoke(std::string(kPluginCommand));
  EXPECT_EQ(version.at("ok"), true) << version.dump();
  EXPECT_EQ(reached, std::vector<std::string>{"read_session"});
}

// The resident and peak memory of this process (the web view's UI process), in bytes.
std::pair<std::uint64_t, std::uint64_t> resident_and_peak() {
  std::ifstream status("/proc/self/status");
  std::uint64_t resident = 0;
  std::uint64_t peak = 0;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t kib = 0;
    fields >> name >> kib;
    if (name == "VmRSS:") resident = kib * 1024;
    if (name == "VmHWM:") peak = kib * 1024;
  }
  return {resident, peak};
}

// A refused child frame posted read_session with a list of millions of numbers: the shell parsed
// each whole on its main thread before it compared the secret (2 MB refused after 5.7 s, 10 MB
// after 27 s, 40 MB never within a minute; the UI process grew by hundreds of MB). A text of
// 3-byte characters within the limit in UTF-16 units but three times past it in bytes was copied
// out of the engine twice before it was refused (the UI process grew by 224 MiB more).
TEST(BridgeSender, ALargeMessageFromAFrameWithoutTheSecretIsRefusedAtOnce) {
  std::vector<std::string> reached;
  PageHarness page({}, record_into(reached), &allow_any_frame);
  ASSERT_NE(page.main, nullptr);
  page.run(
      "const frame = document.createElement('iframe');\n"
      "document.body.append(frame);\n"
      "window.flood = async (units, filler) => {\n"
      "  const body = '{\"key\":\"read_session\",\"args\":[' +"
      " filler.repeat((units - 30) / filler.length) + '1]}';\n"
      "  const handler = frame.contentWindow.webkit.messageHandlers.tavlo;\n"
      "  const started = performance.now();\n"
      "  const outcome = await handler.postMessage(body).then(() => 'served',"
      " (error) => String(error && error.message ? error.message : error));\n"
      "  window.__TAVLO_SHELL__.invoke('report', { bytes: body.length, outcome,"
      " ms: performance.now() - started });\n"
      "};");
  struct Case {
    std::size_t bytes;  // in UTF-16 units
    std::string filler;
    std::size_t unit_bytes;  // what the engine keeps of each unit: 1 for Latin-1 text, else 2
    std::string outcome;
  };
  // The 3-byte text first: a larger peak before it would hide its own.
  const std::vector<Case> cases = {{33'000'000, "\u20ac", 2, "command message too large"},
                                   {2'000'000, "1,", 1, "not allowed from this sender"},
                                   {10'000'000, "1,", 1, "not allowed from this sender"},
                                   {40'000'000, "1,", 1, "command message too large"}};
  for (const auto& [bytes, filler, unit_bytes, outcome] : cases) {
    PageHarness::pump();
    const auto [resident_before, peak_before] = resident_and_peak();
    const auto before = page.reports.size();
    page.run("window.flood(" + std::to_string(bytes) + ", '" + filler + "');");
    ASSERT_TRUE(page.await_reports(before + 1, std::chrono::seconds(120))) << bytes;
    const auto [resident_after, peak_after] = resident_and_peak();
    const auto& report = page.reports[before];
    const auto ms = report.at("ms").get<double>();
    std::cout << bytes << " bytes: " << report.at("outcome").get<std::string>() << " after " << ms
              << " ms; UI process resident " << resident_before / 1'000'000 << " -> "
              << resident_after / 1'000'000 << " MB, peak " << peak_before / 1'000'000 << " -> "
              << peak_after / 1'000'000 << " MB\n";
    EXPECT_EQ(report.at("outcome"), outcome) << bytes;
    // Nothing of the body is read: the time and memory are the engine's own for passing the text
    // over, some three copies of it (parsing 2 MB took seconds and 200 MB before).
    EXPECT_LT(ms, 10'000) << bytes;
    EXPECT_LT(peak_after - peak_before, 3 * unit_bytes * bytes + 64'000'000) << bytes;
  }
  EXPECT_EQ(reached, std::vector<std::string>{});
}

// The top frame's own messages are served up to the limit in bytes, whatever their length in
// UTF-16 units: one of more units than a third of the limit is measured before it is copied. The
// measure weighed a surrogate pair as 6 bytes, where UTF-8 takes 4: emoji text within the limit
// was refused as too large.
TEST(BridgeSender, TheTopFramesMessagesAreServedUpToTheLimitInBytes) {
  PageHarness page;
  ASSERT_NE(page.main, nullptr);
  page.run(
      "window.probe = (ascii, wide, character) => window.__TAVLO_SHELL__.invoke('probe',"
      " { pad: 'x'.repeat(ascii) + character.repeat(wide) }).then(() => 'served',"
      " (error) => String(error && error.message ? error.message : error))"
      ".then((outcome) => window.__TAVLO_SHELL__.invoke('report', { outcome }));");
  constexpr std::size_t kLimit = framework::kMaxPageMessageBytes;
  const std::string euro = "\u20ac";       // 1 unit, 3 bytes
  const std::string emoji = "\U0001F600";  // 2 units, 4 bytes
  struct Case {
    std::size_t ascii;
    std::size_t wide;
    std::string character;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {kLimit - 1'000, 0, euro, "Command probe not found"},
      {kLimit / 2, kLimit / 6 - 1'000, euro, "Command probe not found"},
      {kLimit / 2, kLimit / 6 + 1'000, euro, "command message too large"},
      {kLimit / 2, kLimit / 8 - 1'000, emoji, "Command probe not found"},
      {kLimit / 2, kLimit / 8 + 1'000, emoji, "command message too large"},
  };
  for (const auto& [ascii, wide, character, outcome] : cases) {
    const auto before = page.reports.size();
    page.run("window.probe(" + std::to_string(ascii) + ", " + std::to_string(wide) + ", " +
             Json(character).dump() + ");");
    ASSERT_TRUE(page.await_reports(before + 1, std::chrono::seconds(120))) << ascii << "+" << wide;
    EXPECT_EQ(page.reports[before].at("outcome"), outcome) << ascii << "+" << wide << character;
  }
}

// The gate counted a text's UTF-16 units against its limit in bytes: 32 Mi units of a 3-byte
// character passed, and the shell copied 96 MiB of UTF-8 out of the engine and again before the
// size check refused it (+224 MiB at the UI process's peak). Texts that fit, counted in bytes,
// still pass.
TEST(BridgeSender, APageMessageIsWeighedInBytesBeforeAnyOfItIsCopied) {
  PageHarness page;
  ASSERT_NE(page.main, nullptr);
  page.run(
      "window.post = async (character, units) => {\n"
      "  const text = character.repeat(units);\n"
      "  const outcome = await window.webkit.messageHandlers.tavlo.postMessage(text).then("
      "() => 'served', (error) => String(error && error.message ? error.message : error));\n"
      "  window.__TAVLO_SHELL__.invoke('report', { outcome });\n"
      "};");
  constexpr std::size_t kUnits = framework::kMaxPageMessageBytes;
  struct Case {
    std::string character;
    std::size_t units;
    std::string outcome;
  };
  // A page's own handler carries no secret: a text let through is refused for its sender.
  const std::vector<Case> cases = {
      {"\u3042", kUnits + 1, "command message too large"},
      {"\u3042", kUnits, "command message too large"},
      {"\u3042", kUnits / 3, "not allowed from this sender"},
      {"\u00e9", kUnits / 2 + 1, "command message too large"},
      {"\u00e9", kUnits / 2, "not allowed from this sender"},
      {"\U0001F600", kUnits / 4 + 1, "command message too large"},
      {"\U0001F600", kUnits / 4, "not allowed from this sender"},
      {"a", kUnits, "not allowed from this sender"},
  };
  std::vector<std::size_t> held;
  for (const auto& [character, units, outcome] : cases) {
    PageHarness::pump();
    const auto before = page.reports.size();
    testing::AllocationMeter meter;
    page.run("window.post(" + Json(character).dump() + ", " + std::to_string(units) + ");");
    ASSERT_TRUE(page.await_reports(before + 1, std::chrono::seconds(120))) << units;
    held.push_back(meter.peak_bytes());
    std::cout << units << " units of " << character << ": "
              << page.reports[before].at("outcome").get<std::string>() << "; the shell held "
              << held.back() / (1024 * 1024) << " MiB at most\n";
    EXPECT_EQ(page.reports[before].at("outcome"), outcome) << units << " of " << character;
  }
  // A text refused costs the shell no more than the one past the unit limit, which it never
  // copied.
  constexpr std::size_t kMargin = 4 * 1024 * 1024;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].outcome != "command message too large") continue;
    EXPECT_LT(held[i], held[0] + kMargin) << cases[i].units << " of " << cases[i].character;
  }
}

// A frame that can reach the page's globals (the app's own about:blank child) sets traps on
// everything a message could pass through (the handler's postMessage, JSON.stringify, toJSON on
// every object) and reads every function the bridge shows; the top frame then makes its calls.
// None of it ever holds the secret, and the top frame is still served.
TEST(BridgeSender, TheSecretNeverReachesAnythingAnotherFrameCanWatch) {
  std::vector<std::string> reached;
  PageHarness page({}, record_into(reached), &allow_any_frame);
  ASSERT_NE(page.main, nullptr);

  page.run(R"JS((() => {
    const frame = document.createElement('iframe');
    document.body.append(frame);
    const child = frame.contentWindow;
    const seen = (child.seen = []);
    const top = child.parent;
    const handler = top.webkit.messageHandlers.tavlo;
    const original = Object.getPrototypeOf(handler).postMessage;
    const trap = function (message) {
      seen.push(String(message));
      return original.call(this, message);
    };
    Object.getPrototypeOf(handler).postMessage = trap;
    handler.postMessage = trap;
    const stringify = top.JSON.stringify;
    top.JSON.stringify = (...values) => {
      const text = stringify(...values);
      seen.push(String(text));
      return text;
    };
    Object.defineProperty(top.Object.prototype, 'toJSON', {
      configurable: true,
      value() {
        seen.push(Object.entries(this).map(([key, value]) => key + '=' + String(value)).join());
        return this;
      },
    });
    const shell = top.__TAVLO_SHELL__;
    for (const value of [shell.invoke, shell.listen, top.__TAVLO_SHELL_EMIT__]) {
      seen.push(Function.prototype.toString.call(value));
    }
    seen.push(stringify(Object.getOwnPropertyNames(top)));
  })();)JS");
  const auto session = page.invoke("read_session", kProbeArgs);
  EXPECT_EQ(session.at("ok"), true) << session.dump();
  const auto version = page.invoke(std::string(kPluginCommand));
  EXPECT_EQ(version.at("ok"), true) << version.dump();
  page.run(
      "window.__TAVLO_SHELL__.listen('tavlo://probe', () => {})();\n"
      "const seen = document.querySelector('iframe').contentWindow.seen;\n"
      "delete Object.prototype.toJSON;\n"
      "window.__TAVLO_SHELL__.invoke('report', { seen: seen.slice() });");
  ASSERT_TRUE(page.await_reports(page.reports.size() + 1)) << "the child's findings never came";

  const auto seen = page.reports.back().at("seen").get<std::vector<std::string>>();
  // The traps were live while the calls were made.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& text) {
    return text.find("serialized=probe") != std::string::npos;
  })) << Json(seen).dump();
  const std::regex secret_like("[0-9a-f]{64}");
  for (const auto& text : seen) EXPECT_FALSE(std::regex_search(text, secret_like)) << text;
  EXPECT_EQ(reached, std::vector<std::string>{"read_session"});
}

}  // namespace
}  // namespace tavlo
