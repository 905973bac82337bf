/*
 * Answers access questions over constant tables. A plugin key is looked up by binary search, each
 * of its grant entries is tested against the caller's window label and page origin, and the scopes
 * of the entries that admit it are merged into one. Reach into another window is a separate check
 * that does not look at the grants.
 */
#include "framework/capabilities.hpp"

#include <algorithm>
#include <string>

#include "framework/url_pattern.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kNotAllowedPrefix = "Command ";
constexpr std::string_view kNotAllowedSuffix = " not allowed by ACL";

bool any_matches(std::span<const std::string_view> patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](std::string_view pattern) { return glob_match(pattern, label); });
}

// Every window here holds one web view under the window's own label.
bool admits(const GrantEntry& entry, std::string_view label, bool local_page) {
  if (entry.context == ExecutionContext::Local && !local_page) return false;
  // Both lists are tested against the same label, so a match in either is enough.
  return any_matches(entry.windows, label) || any_matches(entry.webviews, label);
}

void append_entries(std::vector<Json>& into, std::span<const std::string_view> texts) {
  for (const auto text : texts) {
    auto entry = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!entry.is_discarded()) into.push_back(std::move(entry));
  }
}

}  // namespace

const ResolvedGrant* find_grant(const CapabilitySet& capabilities, std::string_view key) {
  const auto grants = capabilities.grants;
  // Relies on the grants being sorted by key. lower_bound gives the first key not less than the
  // wanted one, which may be a different key, hence the comparison afterwards.
  const auto found = std::lower_bound(
      grants.begin(), grants.end(), key,
      [](const ResolvedGrant& grant, std::string_view wanted) { return grant.key < wanted; });
  return found != grants.end() && found->key == key ? &*found : nullptr;
}

Result<CommandScope> authorize(const CapabilitySet& capabilities, std::string_view key,
                               std::string_view window_label, bool local_page) {
  if (!key.starts_with(kPluginKeyPrefix)) return CommandScope{};
  bool admitted = false;
  CommandScope scope;
  if (const auto* grant = find_grant(capabilities, key)) {
    for (const auto& entry : grant->entries) {
      if (!admits(entry, window_label, local_page)) continue;
      admitted = true;
      // An entry without a scope still admits the command; it only adds no entries.
      if (!entry.scope || *entry.scope >= capabilities.scopes.size()) continue;
      const auto& entries = capabilities.scopes[*entry.scope];
      append_entries(scope.allow, entries.allow);
      append_entries(scope.deny, entries.deny);
    }
  }
  if (!admitted) return fail(not_allowed_text(key));
  return scope;
}

bool may_act_on(const CapabilitySet& capabilities, std::string_view caller, std::string_view target,
                std::string_view command) {
  if (caller == target) return true;
  return std::any_of(capabilities.window_reach.begin(), capabilities.window_reach.end(),
                     [&](const WindowReach& reach) {
                       // All three must hold within one reach: a caller named in one and a target
                       // named in another do not combine. Labels are matched as patterns, the
                       // command exactly.
                       return any_matches(reach.windows, caller) &&
                              any_matches(reach.targets, target) &&
                              std::find(reach.commands.begin(), reach.commands.end(), command) !=
                                  reach.commands.end();
                     });
}

std::string not_allowed_text(std::string_view key) {
  return std::string(kNotAllowedPrefix) + std::string(key) + std::string(kNotAllowedSuffix);
}

}  // namespace tavlo::framework
