#pragma once

// The command grants per window label and the reach of a window's page into other windows,
// resolved at build time from config/capabilities/ into plain data; `authorize` and `may_act_on`
// are the checks over it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kPluginKeyPrefix = "plugin:";

// Which pages a grant admits. Every capability is for the application's own pages; none admits
// pages from remote URLs.
enum class ExecutionContext { Local };

// Under one scope identifier: the allowed and denied entries, each a small JSON object (text)
// whose meaning belongs to the plugin, e.g. {"url": "https://storage.tavlo.uz/**"}.
struct ScopeEntries {
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};

// One capability's grant of one command.
struct GrantEntry {
  std::string_view capability;
  std::span<const std::string_view> windows;   // window label patterns
  std::span<const std::string_view> webviews;  // web-view label patterns
  ExecutionContext context = ExecutionContext::Local;
  std::optional<std::uint32_t> scope;  // index into CapabilitySet::scopes
};

struct ResolvedGrant {
  std::string_view key;  // "plugin:NAME|COMMAND"
  std::span<const GrantEntry> entries;
};

// One capability's reach past its own windows: the pages of its windows may run these window
// commands on the windows named.
struct WindowReach {
  std::string_view capability;
  std::span<const std::string_view> windows;   // label patterns of the calling windows
  std::span<const std::string_view> targets;   // label patterns of the windows reached
  std::span<const std::string_view> commands;  // window commands, e.g. "show"
};

struct CapabilitySet {
  std::span<const ResolvedGrant> grants;  // sorted by key
  std::span<const ScopeEntries> scopes;
  std::span<const WindowReach> window_reach = {};
};

// The refusal of a command the caller may not reach: "Command KEY not allowed by ACL".
[[nodiscard]] std::string not_allowed_text(std::string_view key);

// Checks a command key for the calling window: a "plugin:" key must be granted to the window's
// label for a page of the application's own origin (`local_page`), and the answer is the scope of
// the grant entries that admit it, or the refusal "Command KEY not allowed by ACL". Any other key
// is an application command, which grants do not cover: it passes with an empty scope.
[[nodiscard]] Result<CommandScope> authorize(const CapabilitySet& capabilities,
                                             std::string_view key, std::string_view window_label,
                                             bool local_page);

// Whether the page of `caller` may run the window command `command` on the window `target`: on its
// own window always (the grants decide the command), on another only where a capability's reach
// names the caller, the target and the command.
[[nodiscard]] bool may_act_on(const CapabilitySet& capabilities, std::string_view caller,
                              std::string_view target, std::string_view command);

// The grant of `key`, or nothing.
[[nodiscard]] const ResolvedGrant* find_grant(const CapabilitySet& capabilities,
                                              std::string_view key);

}  // namespace tavlo::framework
