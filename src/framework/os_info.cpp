/*
 * Answers a page's questions about the system it runs on. The system description is read once,
 * when the plugin is constructed, and served from that copy; the locale is worked out from the
 * environment again at each "locale" command. There the first variable that is set decides, and
 * its value is cut into language, region and modifier, which are joined again as a tag.
 */
#include "framework/os_info.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "framework/app.hpp"
#include "framework/ascii.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kPlatform = "linux";
constexpr std::string_view kFamily = "unix";
constexpr std::string_view kExeExtension = "";

// Locale variables in the order the C library consults them for messages.
constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Script modifiers of glibc locale names and their ISO 15924 codes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kScriptModifiers = {{
    {"latin", "Latn"},
    {"cyrillic", "Cyrl"},
    {"devanagari", "Deva"},
}};

// Bounds on the letters of a language: "en" passes, "e" makes the whole name no locale.
constexpr std::size_t kLanguageMin = 2;
constexpr std::size_t kLanguageMax = 8;

// ASCII only: locale names are ASCII and the C library's own locale must not matter here.
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool all_of(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}

std::string mapped(std::string_view text, char (*convert)(char)) {
  std::string out;
  std::transform(text.begin(), text.end(), std::back_inserter(out), convert);
  return out;
}

}  // namespace

// When uname fails, architecture and version stay empty, while platform and family, being
// constants, are still filled in.
OsDescription current_os() {
  OsDescription os{std::string(kPlatform), "", std::string(kFamily), ""};
  utsname name{};
  if (uname(&name) == 0) {
    os.arch = name.machine;
    os.version = name.release;
  }
  return os;
}

std::optional<std::string> posix_locale_to_bcp47(std::string_view name) {
  std::string_view modifier;
  // The modifier comes off before the encoding because it stands last: in "sr_RS.UTF-8@latin" a
  // cut at the dot first would take "@latin" away with it.
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;

  std::string_view language = name;
  std::string_view region;
  if (const auto separator = name.find_first_of("_-"); separator != std::string_view::npos) {
    language = name.substr(0, separator);
    region = name.substr(separator + 1);
  }
  if (language.size() < kLanguageMin || language.size() > kLanguageMax ||
      !all_of(language, is_letter)) {
    return std::nullopt;
  }
  // A region is absent, two letters ("US") or three digits ("419"). Only the first separator
  // splits the name, so "zh_Hant_TW" leaves the region "Hant_TW" and is refused.
  const bool region_ok = region.empty() || (region.size() == 2 && all_of(region, is_letter)) ||
                         (region.size() == 3 && all_of(region, is_digit));
  if (!region_ok) return std::nullopt;

  std::string tag = mapped(language, ascii_lower);
  // The script has to stand between language and region, so it is appended first. A modifier not
  // in the table is dropped: "de_DE@euro" becomes "de-DE".
  for (const auto& [known, script] : kScriptModifiers) {
    if (modifier == known) tag.append("-").append(script);
  }
  if (!region.empty()) tag.append("-").append(mapped(region, ascii_upper));
  return tag;
}

std::optional<std::string> system_locale(const EnvironmentLookup& lookup) {
  for (const char* variable : kLocaleVariables) {
    // The first non-empty variable settles the answer even if it yields no tag: with LC_ALL=C and
    // LANG=de_DE the result is nullopt, not "de-DE".
    const char* value = lookup(variable);
    // An empty variable counts as not set, as for the C library.
    if (value != nullptr && value[0] != '\0') return posix_locale_to_bcp47(value);
  }
  return std::nullopt;
}

OsInfoPlugin::OsInfoPlugin() : OsInfoPlugin([](const char* name) { return std::getenv(name); }) {}

OsInfoPlugin::OsInfoPlugin(EnvironmentLookup lookup)
    : lookup_(std::move(lookup)), os_(current_os()) {}

// Returns false, with the responder untouched, for a command it does not know. A locale that
// cannot be determined is still an answer, sent as null.
bool OsInfoPlugin::handle(App& /*app*/, const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto& answer = invocation.responder;
  if (command == "platform" || command == "os_type") {
    answer.resolve(os_.platform);
  } else if (command == "arch") {
    answer.resolve(os_.arch);
  } else if (command == "family") {
    answer.resolve(os_.family);
  } else if (command == "version") {
    answer.resolve(os_.version);
  } else if (command == "exe_extension") {
    answer.resolve(std::string(kExeExtension));
  } else if (command == "locale") {
    const auto locale = system_locale(lookup_);
    answer.resolve(locale ? Json(*locale) : Json(nullptr));
  } else {
    return false;
  }
  return true;
}

}  // namespace tavlo::framework
