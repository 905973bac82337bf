#pragma once

// The command grants per window label, resolved at build time from config/capabilities/ into plain
// data; `authorize` is the one check over it.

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

struct CapabilitySet {
  std::span<const ResolvedGrant> grants;  // sorted by key
  std::span<const ScopeEntries> scopes;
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

// The grant of `key`, or nothing.
[[nodiscard]] const ResolvedGrant* find_grant(const CapabilitySet& capabilities,
                                              std::string_view key);

}  // namespace tavlo::framework
