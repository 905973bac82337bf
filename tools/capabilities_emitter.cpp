/*
 * Reads the capability files in sorted order, checks them and prints their contents as constexpr
 * arrays and tables. A first pass fills four collections that refer to each other by index:
 * capabilities, scopes, window reaches and grants grouped by command key. A second pass prints
 * them, and the same indices become the numbers in names such as kCapability0Windows, so the
 * collections must not be reordered in between. Each array is printed before the table that names
 * it, because generated code has to declare a name before using it. A bad declaration throws
 * during the first pass, before any text is produced.
 */
#include "capabilities_emitter.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cpp_literal.hpp"
#include "json_file.hpp"

namespace tavlo::tools {
namespace {

constexpr std::string_view kHostPlaceholder = "{host}";

// Its position in the list is its number in the generated names. There is at least one window
// label; webviews may be empty, and then no array is printed for them.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

// The windows a capability's pages reach beyond their own, and the window commands they may run
// there.
struct Reach {
  // Index into the list of capabilities, whose own window labels are printed as the starting side
  // of the reach.
  std::size_t capability;
  std::vector<std::string> targets;
  std::vector<std::string> commands;
};

// One capability's grant of one command. Both members are indices, which stay valid while the
// vectors they refer to grow; scope counts across files and is empty for a command granted without
// one.
struct Entry {
  std::size_t capability;
  std::optional<std::size_t> scope;
};

struct Scope {
  std::vector<std::string> allow;  // compact JSON texts
  std::vector<std::string> deny;
};

// Plugin and command names: lower-case letters, digits, "_" and "-".
bool valid_name(const std::string& name) {
  // Keeping ':' and '|' out of names means a key such as plugin:fs|read can be split in one way
  // only. The empty check is also what rejects a command entry of the wrong shape, whose name
  // emit_capabilities leaves empty.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::vector<std::string> labels(const Json& file, const char* key, bool required,
                                const std::string& where) {
  const auto found = file.find(key);
  // Only an absent optional key is let through here. A key that is present must be a list either
  // way, and a required one must also have an element, so its array can later be printed without a
  // size check.
  if (found == file.end() && !required) return {};
  if (found == file.end() || !found->is_array() || (required && found->empty())) {
    throw std::runtime_error(where + ": `" + key + "` must be a non-empty list of labels");
  }
  std::vector<std::string> out;
  for (const auto& item : *found) {
    if (!item.is_string() || item.get<std::string>().empty()) {
      throw std::runtime_error(where + ": `" + key + "` must hold non-empty strings");
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A host name as a URL pattern may hold it: lower-case labels of letters, digits and "-".
bool valid_host(const std::string& host) {
  // The character test below accepts dots anywhere, so empty labels are ruled out first: ".a.org",
  // "a.org." and "a..org" all fail here.
  if (host.empty() || host.front() == '.' || host.back() == '.' ||
      host.find("..") != std::string::npos) {
    return false;
  }
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// An entry {"url": "…{host}…", "forEachHostIn": "file.json"} stands for one {"url"} entry per
// host of that file's `hosts` list (the path is relative to the capability file), so a host list
// the web client also reads is written once.
void expand_host_entry(const Json& item, const std::filesystem::path& base,
                       const std::string& where, std::vector<std::string>& out) {
  // The caller has checked that this key exists, which operator[] on a const object requires.
  const auto& list = item["forEachHostIn"];
  const auto url = item.find("url");
  // Exactly two keys are allowed because only the url is carried into the expanded entries; a
  // third key would otherwise be dropped silently.
  if (!list.is_string() || url == item.end() || !url->is_string() ||
      url->get<std::string>().find(kHostPlaceholder) == std::string::npos || item.size() != 2) {
    throw std::runtime_error(where + ": `forEachHostIn` needs a file name and a `url` with " +
                             std::string(kHostPlaceholder));
  }
  const auto file = base / list.get<std::string>();
  const auto listed = read_json(file);
  // A file whose top level is not an object takes the same error path as one without hosts.
  const auto hosts = listed.is_object() ? listed.find("hosts") : listed.end();
  const auto named = where + ": " + file.filename().string();
  if (hosts == listed.end() || !hosts->is_array() || hosts->empty()) {
    throw std::runtime_error(named + " needs a non-empty list `hosts`");
  }
  for (const auto& host : *hosts) {
    if (!host.is_string() || !valid_host(host.get<std::string>())) {
      throw std::runtime_error(named + ": " + host.dump() + " is not a lower-case host name");
    }
    auto pattern = url->get<std::string>();
    pattern.replace(pattern.find(kHostPlaceholder), kHostPlaceholder.size(),
                    host.get<std::string>());
    out.push_back(Json{{"url", pattern}}.dump());
  }
}

std::vector<std::string> scope_entries(const Json& scope, const char* key,
                                       const std::filesystem::path& base,
                                       const std::string& where) {
  const auto found = scope.find(key);
  if (found == scope.end()) return {};
  if (!found->is_array()) throw std::runtime_error(where + ": `" + key + "` must be a list");
  std::vector<std::string> out;
  for (const auto& item : *found) {
    if (!item.is_object()) throw std::runtime_error(where + ": scope entries must be objects");
    if (item.contains("forEachHostIn")) {
      // One written entry can add several texts here, placed where the entry stood in the list.
      expand_host_entry(item, base, where, out);
    } else {
      out.push_back(item.dump());
    }
  }
  return out;
}

// "otherWindows": [{"windows": [labels], "commands": [window commands]}, ...]
void read_reach(const Json& file, std::size_t capability, const std::string& where,
                std::vector<Reach>& out) {
  const auto found = file.find("otherWindows");
  if (found == file.end()) return;
  if (!found->is_array()) throw std::runtime_error(where + ": `otherWindows` must be a list");
  for (const auto& item : *found) {
    if (!item.is_object()) {
      throw std::runtime_error(where + ": `otherWindows` entries must be objects");
    }
    // These are bare names without a plugin prefix, held to the same alphabet as the names in
    // grants.
    auto commands = labels(item, "commands", true, where + ": `otherWindows`");
    for (const auto& command : commands) {
      if (!valid_name(command)) {
        throw std::runtime_error(where + ": `otherWindows` has an invalid command");
      }
    }
    out.push_back({capability, labels(item, "windows", true, where + ": `otherWindows`"),
                   std::move(commands)});
  }
}

// C++ has no arrays of length zero, so callers must pass at least one item and print {} in place
// of the name when a list is empty.
std::string literal_array(const std::string& name, const std::vector<std::string>& items) {
  std::string out = "constexpr std::string_view " + name + "[] = {";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i == 0 ? "" : ", ") + string_literal(items[i]);
  }
  return out + "};\n";
}

}  // namespace

CapabilitySourceText emit_capabilities(const std::filesystem::path& capabilities_dir) {
  std::vector<std::filesystem::path> files;
  // A directory that does not exist counts as one without files and gives a set with three empty
  // parts. Subdirectories are not searched.
  if (std::filesystem::is_directory(capabilities_dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(capabilities_dir)) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") {
        files.push_back(entry.path());
      }
    }
  }
  // directory_iterator promises no order; sorting keeps the numbering, and with it the generated
  // text, the same from build to build.
  std::sort(files.begin(), files.end());

  std::vector<Capability> capabilities;
  std::vector<Scope> scopes;
  std::vector<Reach> reaches;
  std::map<std::string, std::vector<Entry>> grants;  // sorted by key, as the lookup needs
  for (const auto& path : files) {
    const auto file = read_json(path);
    const auto where = path.filename().string();
    if (!file.is_object()) throw std::runtime_error(where + ": must be an object");
    const auto identifier = file.value("identifier", std::string{});
    if (identifier.empty()) throw std::runtime_error(where + ": `identifier` is missing");
    for (const auto& other : capabilities) {
      if (other.identifier == identifier) {
        throw std::runtime_error(where + ": capability `" + identifier + "` declared twice");
      }
    }
    // Taken before the push_back, so it is the index the new capability is about to get.
    const auto index = capabilities.size();
    capabilities.push_back(
        {identifier, labels(file, "windows", true, where), labels(file, "webviews", false, where)});
    read_reach(file, index, where, reaches);

    // Scope names are local to their file, while their numbers run on from file to file: if the
    // first file has two scopes, the first scope of the second file gets number 2. Scopes are read
    // before commands because the commands look up their scope here.
    std::map<std::string, std::size_t> scope_ids;
    if (const auto found = file.find("scopes"); found != file.end()) {
      if (!found->is_object()) throw std::runtime_error(where + ": `scopes` must be an object");
      for (const auto& [name, scope] : found->items()) {
        const auto scope_where = where + ": scope `" + name + "`";
        if (!scope.is_object()) throw std::runtime_error(scope_where + " must be an object");
        scope_ids[name] = scopes.size();
        const auto base = path.parent_path();
        scopes.push_back({scope_entries(scope, "allow", base, scope_where),
                          scope_entries(scope, "deny", base, scope_where)});
      }
    }

    const auto commands = file.find("commands");
    // The key is required even for a capability that grants nothing; an empty object is accepted.
    if (commands == file.end() || !commands->is_object()) {
      throw std::runtime_error(where + ": `commands` must map plugin names to command lists");
    }
    // Starts empty for each file: a key repeated within one file is an error, while the same key
    // in two files gives its grant one entry per capability.
    std::set<std::string> seen;
    for (const auto& [plugin, list] : commands->items()) {
      if (!valid_name(plugin) || !list.is_array()) {
        throw std::runtime_error(where + ": plugin `" + plugin + "` needs a list of commands");
      }
      for (const auto& command : list) {
        std::string name;
        std::optional<std::size_t> scope;
        if (command.is_string()) {
          name = command.get<std::string>();
        } else if (command.is_object() && command.contains("name") && command["name"].is_string()) {
          name = command["name"].get<std::string>();
          if (const auto scope_name = command.find("scope"); scope_name != command.end()) {
            // A scope that is not a string shares the error of an unknown name.
            const auto id = scope_name->is_string() ? scope_ids.find(scope_name->get<std::string>())
                                                    : scope_ids.end();
            if (id == scope_ids.end()) {
              throw std::runtime_error(where + ": `" + plugin + "|" + name +
                                       "` names an undeclared scope");
            }
            scope = id->second;
          }
        }
        if (!valid_name(name)) {
          throw std::runtime_error(where + ": plugin `" + plugin + "` has an invalid command");
        }
        const auto key = "plugin:" + plugin + "|" + name;
        if (!seen.insert(key).second) {
          throw std::runtime_error(where + ": `" + key + "` granted twice");
        }
        grants[key].push_back({index, scope});
      }
    }
  }

  CapabilitySourceText out;
  std::string& d = out.definitions;
  for (std::size_t i = 0; i < capabilities.size(); ++i) {
    const auto stem = "kCapability" + std::to_string(i);
    d += literal_array(stem + "Windows", capabilities[i].windows);
    if (!capabilities[i].webviews.empty()) {
      d += literal_array(stem + "Webviews", capabilities[i].webviews);
    }
  }
  std::string scope_list;
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    const auto stem = "kScope" + std::to_string(i);
    if (!scopes[i].allow.empty()) d += literal_array(stem + "Allow", scopes[i].allow);
    if (!scopes[i].deny.empty()) d += literal_array(stem + "Deny", scopes[i].deny);
    // A scope with only an allow list prints as {kScope0Allow, {}}. Every scope gets a row, even
    // one with both lists empty, because grants refer to scopes by row number.
    scope_list += "    {" + (scopes[i].allow.empty() ? std::string("{}") : stem + "Allow") + ", " +
                  (scopes[i].deny.empty() ? std::string("{}") : stem + "Deny") + "},\n";
  }
  if (!scopes.empty()) {
    d += "constexpr framework::ScopeEntries kCommandScopes[] = {\n" + scope_list + "};\n";
  }
  std::string grant_list;
  std::size_t g = 0;
  for (const auto& [key, entries] : grants) {
    // Numbers follow the sorted keys, so kGrant0 belongs to the smallest key.
    const auto name = "kGrant" + std::to_string(g++);
    d += "constexpr framework::GrantEntry " + name + "[] = {\n";
    for (const auto& entry : entries) {
      const auto& capability = capabilities[entry.capability];
      const auto stem = "kCapability" + std::to_string(entry.capability);
      // For a first capability called "main", without webviews or a scope, the row reads {"main",
      // kCapability0Windows, {}, framework::ExecutionContext::Local, std::nullopt}. With a scope
      // the last value is its row in kCommandScopes, such as std::optional<std::uint32_t>{2}.
      d += "    {" + string_literal(capability.identifier) + ", " + stem + "Windows, " +
           (capability.webviews.empty() ? std::string("{}") : stem + "Webviews") +
           ", framework::ExecutionContext::Local, " +
           (entry.scope ? "std::optional<std::uint32_t>{" + std::to_string(*entry.scope) + "}"
                        : std::string("std::nullopt")) +
           "},\n";
    }
    d += "};\n";
    grant_list += "    {" + string_literal(key) + ", " + name + "},\n";
  }
  if (!grants.empty()) {
    d += "constexpr framework::ResolvedGrant kGrants[] = {\n" + grant_list + "};\n";
  }
  std::string reach_list;
  for (std::size_t i = 0; i < reaches.size(); ++i) {
    const auto stem = "kReach" + std::to_string(i);
    const auto& reach = reaches[i];
    d += literal_array(stem + "Targets", reach.targets);
    d += literal_array(stem + "Commands", reach.commands);
    // The first label list is the capability's own windows array, already printed above and shared
    // here; the second holds the windows it reaches.
    reach_list += "    {" + string_literal(capabilities[reach.capability].identifier) +
                  ", kCapability" + std::to_string(reach.capability) + "Windows, " + stem +
                  "Targets, " + stem + "Commands},\n";
  }
  if (!reaches.empty()) {
    d += "constexpr framework::WindowReach kWindowReach[] = {\n" + reach_list + "};\n";
  }
  // Names only the tables that were printed: an empty collection has no table, so {} takes its
  // place. The values are positional, in the order grants, scopes, reaches.
  out.expression = "framework::CapabilitySet{" +
                   (grants.empty() ? std::string("{}") : std::string("kGrants")) + ", " +
                   (scopes.empty() ? std::string("{}") : std::string("kCommandScopes")) + ", " +
                   (reaches.empty() ? std::string("{}") : std::string("kWindowReach")) + "}";
  return out;
}

}  // namespace tavlo::tools
