// Command grants: which window may call which framework command, only from the application's own
// pages, and the URL scopes that the fetch bridge and the opener apply. Their effect on dispatch is
// in command_dispatch_test.cpp.

#include "framework/capabilities.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/url_pattern.hpp"

namespace tavlo {
namespace {

using framework::CommandScope;
using framework::Json;

// The two host names are written out here, apart from the configuration file, so a changed host
// there shows up as a failing test.
constexpr std::string_view kStorageHost = "storage.tavlo.uz";
constexpr std::string_view kMediaHost = "media.tavlo.uz";

// Built once, at the first call, and kept until the program ends, so the returned reference stays
// valid in all the tests.
const framework::CapabilitySet& generated_grants() {
  static const auto context = build_generated_context(generated_asset_descriptor());
  return context.capabilities;
}

// Takes the label before the key, the reverse of authorize(), and treats the caller as one of the
// application's own pages unless told otherwise.
Result<CommandScope> check(std::string_view label, std::string_view key, bool local_page = true) {
  return framework::authorize(generated_grants(), key, label, local_page);
}

// Tries each key of the table for the window; a granted one adds 1 and a refused one 0.
std::size_t granted_count(std::string_view label) {
  std::size_t count = 0;
  for (const auto& grant : generated_grants().grants) count += check(label, grant.key).ok();
  return count;
}

TEST(Grants, FollowTheWindowThatCalls) {
  struct Case {
    std::string_view label;
    std::string_view key;
    bool allowed;
  };
  // The rows come in pairs where they can: the same command for a window that holds it and for one
  // that does not. Fullscreen and destroy belong to the call windows, and minimize, fetch and the
  // updater to main.
  for (const auto& [label, key, allowed] : std::vector<Case>{
           {"person-call", "plugin:window|minimize", false},
           {"group-call", "plugin:window|minimize", false},
           {"main", "plugin:window|minimize", true},
           {"main", "plugin:window|set_fullscreen", false},
           {"person-call", "plugin:window|set_fullscreen", true},
           {"group-call", "plugin:window|destroy", true},
           {"main", "plugin:window|destroy", false},
           {"main", "plugin:window|set_focus", true},
           {"person-call", "plugin:window|set_focus", true},
           {"group-call", "plugin:window|set_focus", true},
           {"main", "plugin:window|close", true},
           {"person-call", "plugin:window|close", true},
           {"main", "plugin:http|fetch", true},
           {"person-call", "plugin:http|fetch", false},
           {"group-call", "plugin:http|fetch_send", false},
           {"main", "plugin:opener|open_url", true},
           {"person-call", "plugin:opener|open_url", false},
           {"main", "plugin:updater|download_and_install", true},
           {"group-call", "plugin:process|restart", false},
           {"main", "plugin:webview|create_webview_window", true},
           {"person-call", "plugin:webview|create_webview_window", false},
           {"main", "plugin:window-state|save_window_state", true},
           {"group-call", "plugin:store|load", true},
           {"person-call", "plugin:app|framework_version", true},
           // Labels are matched, not prefixes or look-alikes.
           {"settings", "plugin:window|set_focus", false},
           {"main2", "plugin:window|minimize", false},
           {"", "plugin:window|set_focus", false},
           // Keys are exact.
           {"main", "plugin:window|no_such_command", false},
           {"main", "plugin:Window|set_focus", false},
           {"main", "plugin:window|set_focus ", false},
       }) {
    const auto result = check(label, key);
    EXPECT_EQ(result.ok(), allowed) << label << " " << key;
    if (!result.ok()) {
      // The message names the command and not the window, and the exact text is checked.
      EXPECT_EQ(result.error(), "Command " + std::string(key) + " not allowed by ACL");
    }
  }
}

// Main's nineteen include the two readings of the call windows' holds; the call windows' six
// include recording what they hold.
TEST(Grants, MainHasItsOwnNineteenBesideTheSharedOnesAndTheCallWindowsTheirSix) {
  // The table has 159 keys: 134 that all three windows share, 19 for main alone and 6 for the call
  // windows alone. So main must reach 153 and each call window 140; a key that moves between the
  // groups changes one of these sums.
  EXPECT_EQ(generated_grants().grants.size(), 134U + 19U + 6U);
  EXPECT_EQ(granted_count("main"), 134U + 19U);
  EXPECT_EQ(granted_count("person-call"), 134U + 6U);
  EXPECT_EQ(granted_count("group-call"), 134U + 6U);
  for (const auto& grant : generated_grants().grants) {
    EXPECT_TRUE(grant.key.starts_with("plugin:")) << grant.key;
    for (const auto& entry : grant.entries) {
      // No entry may be made for a remote page, which is what the next test relies on for its
      // refusals.
      EXPECT_EQ(entry.context, framework::ExecutionContext::Local) << grant.key;
    }
  }
}

// Repeats each key for each window with the page marked as not local. Even a command that the
// window normally holds is refused, with the same message as a missing grant.
TEST(Grants, NoPageOutsideTheApplicationsOriginIsGrantedAnything) {
  for (const auto label : {"main", "person-call", "group-call"}) {
    for (const auto& grant : generated_grants().grants) {
      const auto result = check(label, grant.key, /*local_page=*/false);
      ASSERT_FALSE(result.ok()) << label << " " << grant.key;
      EXPECT_EQ(result.error(), "Command " + std::string(grant.key) + " not allowed by ACL");
    }
  }
}

// A key without the "plugin:" prefix is one of the application's own commands. It passes without a
// grant, even for a call window, and brings no scopes.
TEST(Grants, ApplicationCommandsAreNotChecked) {
  const auto result = check("person-call", "read_session");
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->allow.empty());
}

TEST(Grants, OnlyTheFetchAndOpenerCommandsOfMainCarryScopes) {
  for (const auto& grant : generated_grants().grants) {
    const auto result = check("main", grant.key);
    // Keys that belong to the call windows alone are refused for main and have no scope to look
    // at.
    if (!result.ok()) continue;
    const bool scoped =
        grant.key.starts_with("plugin:http|fetch") || grant.key == "plugin:opener|open_url";
    // Tests both directions: a scoped command must have allow entries, and an unscoped one must
    // have none.
    EXPECT_EQ(!result->allow.empty(), scoped) << grant.key;
    EXPECT_TRUE(result->deny.empty()) << grant.key;
  }
  const auto fetch = check("main", "plugin:http|fetch_read_body");
  ASSERT_TRUE(fetch.ok());
  // The comparison includes the order, which is that of the host list in the configuration file.
  EXPECT_EQ(fetch->allow, (std::vector<Json>{{{"url", "https://storage.tavlo.uz/**"}},
                                             {{"url", "https://media.tavlo.uz/**"}}}));
}

// The web client's MEDIA_FETCH_HOSTS is read from the same file; the two must name the same hosts.
TEST(FetchScope, IsMadeFromTheSharedMediaHostList) {
  // The path starts from a macro set by the build, so the test does not depend on the directory it
  // is run from.
  std::ifstream file(std::string(TAVLO_SOURCE_DIR) + "/config/media-fetch-hosts.json");
  ASSERT_TRUE(file.good());
  const auto hosts = Json::parse(file).at("hosts");
  std::vector<Json> expected;
  for (const auto& host : hosts) {
    // The same form as the grant's entries: HTTPS, the exact host and any path below it.
    expected.push_back({{"url", "https://" + host.get<std::string>() + "/**"}});
  }
  // Guards against an empty list, with which the comparisons below would prove little.
  ASSERT_EQ(expected.size(), 2U);
  // One fetch runs through several commands, so all five must carry the same scope.
  for (const auto* key :
       {"plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
        "plugin:http|fetch_cancel", "plugin:http|fetch_cancel_body"}) {
    const auto scope = check("main", key);
    ASSERT_TRUE(scope.ok()) << key;
    EXPECT_EQ(scope->allow, expected) << key;
  }
}

TEST(FetchScope, AdmitsHttpsOnTheTwoMediaHostsAndNothingElse) {
  const auto scope = check("main", "plugin:http|fetch");
  ASSERT_TRUE(scope.ok());
  // Joins the parts without adding anything, so a row can leave out the slash or put a port in
  // front of the path.
  const auto on = [](std::string_view scheme, std::string_view host, std::string_view rest) {
    return std::string(scheme) + "://" + std::string(host) + std::string(rest);
  };
  struct Case {
    std::string url;
    bool allowed;
  };
  // Scheme and host are compared without regard to case, and the host as a whole: a longer name
  // that merely begins with it, or its name in the path or before an @, does not match. The
  // pattern names no port, so :8443 is refused, and its path part needs at least the slash.
  for (const auto& [url, allowed] : std::vector<Case>{
           {on("https", kStorageHost, "/files/a.jpg"), true},
           {on("https", kMediaHost, "/public/b/c.mp4?sig=1#t=2"), true},
           {on("https", kStorageHost, "/"), true},
           {on("HTTPS", "STORAGE.TAVLO.UZ", "/x"), true},
           {on("http", kStorageHost, "/files/a.jpg"), false},
           {on("http", kMediaHost, "/x"), false},
           {on("https", kStorageHost, ""), false},
           {on("https", kStorageHost, ":8443/x"), false},
           {"https://storage.tavlo.uz.evil.example/x", false},
           {"https://evil.example/storage.tavlo.uz/x", false},
           {"https://storage.tavlo.uz@evil.example/x", false},
           {"https://evil.example\\@storage.tavlo.uz/x", false},
           {"https://tavlo.uz/x", false},
           {"wss://media.tavlo.uz/x", false},
           {"https://example.com/", false},
           {"", false},
       }) {
    EXPECT_EQ(framework::scope_allows(*scope, url), allowed) << url;
  }
}

TEST(OpenerScope, AdmitsWebMailAndPhoneLinksOnly) {
  const auto scope = check("main", "plugin:opener|open_url");
  ASSERT_TRUE(scope.ok());
  struct Case {
    std::string_view url;
    bool allowed;
  };
  // Four schemes pass: http, https, mailto and tel, in any case. The web patterns need the two
  // slashes, so "https:example.com" fails, and a leading space is not trimmed.
  for (const auto& [url, allowed] : std::vector<Case>{
           {"https://tavlo.uz/help", true},
           {"http://example.com/a?b=c", true},
           {"mailto:support@tavlo.uz", true},
           {"tel:+998901234567", true},
           {"MAILTO:x@y.z", true},
           {"file:///etc/passwd", false},
           {"tavlo://localhost/index.html", false},
           {"javascript:alert(1)", false},
           {"ftp://example.com/", false},
           {"smb://host/share", false},
           {"https:example.com", false},
           {" https://example.com", false},
           {"not a url", false},
       }) {
    EXPECT_EQ(framework::scope_allows(*scope, url), allowed) << url;
  }
}

TEST(GlobMatch, StarsMatchAnyRunAndEverythingElseItself) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
    bool matches;
  };
  // The pattern has to cover the whole text, so "main" does not match "main2". A star may stand
  // for nothing, as in "*" against "", two stars act like one, and a question mark is an ordinary
  // character.
  for (const auto& [pattern, text, matches] : std::vector<Case>{
           {"main", "main", true},
           {"main", "main2", false},
           {"main", "mai", false},
           {"*", "", true},
           {"*", "anything/at all", true},
           {"*-call", "person-call", true},
           {"*-call", "person-call-x", false},
           {"a*b*c", "aXbYc", true},
           {"a*b*c", "aXbY", false},
           {"a**c", "abbbc", true},
           {"", "", true},
           {"", "a", false},
           {"a?c", "abc", false},
       }) {
    EXPECT_EQ(framework::glob_match(pattern, text), matches) << pattern << " ~ " << text;
  }
}

TEST(UrlMatches, AHostPatternNeverReachesIntoThePath) {
  EXPECT_TRUE(framework::url_matches("https://*.tavlo.uz/**", "https://media.tavlo.uz/a"));
  // The text does contain ".tavlo.uz/", but only after the slash that ends the host, and a star in
  // the host part may not cross it. The next line shows the same for a question mark.
  EXPECT_FALSE(framework::url_matches("https://*.tavlo.uz/**", "https://evil.example/.tavlo.uz/"));
  EXPECT_FALSE(framework::url_matches("https://*.tavlo.uz/**", "https://evil.example?.tavlo.uz/"));
  // A star that ends the pattern right after the scheme covers the host as well as the path, query
  // and fragment behind it.
  EXPECT_TRUE(framework::url_matches("https://*", "https://example.com/deep/path?q#f"));
  EXPECT_FALSE(framework::url_matches("https://*", "mailto:a@b.c"));
  EXPECT_TRUE(framework::url_matches("mailto:*", "mailto:a@b.c"));
}

TEST(ScopeAllows, ADeniedEntryWinsAndEntriesWithoutAUrlCountForNothing) {
  CommandScope scope;
  // Only the first entry is an object with a url. The one with a path and the bare string are
  // skipped without an error.
  scope.allow = {{{"url", "https://*"}}, {{"path", "https://x.example/**"}}, Json("https://*")};
  scope.deny = {{{"url", "https://blocked.example/**"}}};
  EXPECT_TRUE(framework::scope_allows(scope, "https://ok.example/"));
  // The address matches the allow entry too, so this shows that deny is stronger.
  EXPECT_FALSE(framework::scope_allows(scope, "https://blocked.example/a"));
  // A scope with no entries at all admits no address; emptiness does not mean unrestricted.
  EXPECT_FALSE(framework::scope_allows(CommandScope{}, "https://ok.example/"));
}

TEST(Authorize, GathersTheScopesOfEveryEntryThatAdmitsTheWindow) {
  // The records below hold views of these arrays, which are static so that their addresses are
  // constants and outlast the set.
  static constexpr std::string_view kMain[] = {"main"};
  static constexpr std::string_view kAny[] = {"*"};
  static constexpr std::string_view kAllowA[] = {R"({"url":"https://a.example/**"})"};
  static constexpr std::string_view kAllowB[] = {R"({"url":"https://b.example/**"})"};
  static constexpr std::string_view kDeny[] = {R"({"url":"https://a.example/secret/**"})"};
  static constexpr framework::ScopeEntries kScopes[] = {{kAllowA, kDeny}, {kAllowB, {}}};
  // The last field is an index into kScopes: the entry for main uses the first pair, with its deny
  // rule, and the entry for any window the second.
  static constexpr framework::GrantEntry kEntries[] = {
      {"first", kMain, {}, framework::ExecutionContext::Local, 0U},
      {"second", kAny, {}, framework::ExecutionContext::Local, 1U},
  };
  static constexpr framework::ResolvedGrant kGrants[] = {{"plugin:http|fetch", kEntries}};
  const framework::CapabilitySet set{kGrants, kScopes};

  // The label "main" matches both "main" and "*", so the scopes of both entries are joined, two
  // allow entries and one deny entry. The secret path is refused although the first entry also
  // allows its host.
  const auto main = framework::authorize(set, "plugin:http|fetch", "main", true);
  ASSERT_TRUE(main.ok());
  EXPECT_EQ(main->allow.size(), 2U);
  EXPECT_TRUE(framework::scope_allows(*main, "https://b.example/x"));
  EXPECT_FALSE(framework::scope_allows(*main, "https://a.example/secret/x"));

  // Only the "*" entry admits this window. It still gets the command, but not the a.example
  // address, which belongs to the entry it does not match.
  const auto other = framework::authorize(set, "plugin:http|fetch", "other", true);
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(framework::scope_allows(*other, "https://a.example/x"));

  // Without any grant a plugin command is refused, even for a local page in the main window.
  EXPECT_FALSE(
      framework::authorize(framework::CapabilitySet{}, "plugin:http|fetch", "main", true).ok());
}

// A page reaches another window only through a capability's reach that names the caller, the
// target and the command; its own window it always reaches, and without any reach no other.
TEST(WindowReach, NamesTheCallerTheTargetAndTheCommand) {
  static constexpr std::string_view kHosts[] = {"host"};
  static constexpr std::string_view kGuests[] = {"guest-*"};
  static constexpr std::string_view kCommands[] = {"show", "close"};
  // The fields are the capability's name, the calling windows, the target windows and the
  // commands. The target is a pattern, so guest-a and guest-b are both covered.
  static constexpr framework::WindowReach kReach[] = {{"host", kHosts, kGuests, kCommands}};
  const framework::CapabilitySet with_reach{{}, {}, kReach};
  const framework::CapabilitySet without_reach{};
  struct Case {
    // A pointer, so that each row can choose between the two sets and the failure message can tell
    // which one it used.
    const framework::CapabilitySet* set;
    const char* caller;
    const char* target;
    const char* command;
    bool allowed;
  };
  // The reach has a direction: host may act on guest-a but not the reverse. guest-a may destroy
  // itself although no reach lists that command, and an empty target name is not taken to mean the
  // caller.
  for (const auto& c : std::vector<Case>{
           {&with_reach, "host", "guest-a", "show", true},
           {&with_reach, "host", "guest-b", "close", true},
           {&with_reach, "host", "guest-a", "destroy", false},
           {&with_reach, "host", "other", "show", false},
           {&with_reach, "host", "", "show", false},
           {&with_reach, "guest-a", "host", "show", false},
           {&with_reach, "stranger", "guest-a", "show", false},
           {&with_reach, "guest-a", "guest-a", "destroy", true},
           {&without_reach, "host", "guest-a", "show", false},
           {&without_reach, "host", "host", "show", true},
       }) {
    EXPECT_EQ(framework::may_act_on(*c.set, c.caller, c.target, c.command), c.allowed)
        << (c.set == &with_reach ? "with" : "without") << " reach: " << c.caller << " -> "
        << c.target << " " << c.command;
  }
}

// The reach is read from the capability files: main looks after the call windows, and no other
// capability reaches past its own windows.
TEST(WindowReach, IsReadFromTheCapabilityFiles) {
  const auto reach = generated_grants().window_reach;
  // Stops the test if the number differs, because the lines below read the first element.
  ASSERT_EQ(reach.size(), 1U);
  EXPECT_EQ(reach[0].capability, "main");
  EXPECT_THAT(reach[0].windows, ::testing::ElementsAre("main"));
  EXPECT_THAT(reach[0].targets, ::testing::ElementsAre("person-call", "group-call"));
  // ElementsAre checks the order too, so commands that are reordered in the capability file need
  // the same change here.
  EXPECT_THAT(reach[0].commands,
              ::testing::ElementsAre("show", "set_focus", "is_visible", "close"));
}

}  // namespace
}  // namespace tavlo
