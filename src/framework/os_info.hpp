#pragma once

// Operating-system information for the page (platform, architecture, locale).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/page_bridge.hpp"
#include "framework/plugin.hpp"

namespace tavlo::framework {

// Reads one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The running system as the page sees it: platform "linux", family "unix", the machine's
// architecture and the kernel release.
[[nodiscard]] OsDescription current_os();

// A POSIX locale name ("en_US.UTF-8", "sr_RS@latin") as a BCP-47 tag ("en-US", "sr-Latn-RS");
// nullopt for the "C"/"POSIX" locales and for names that are no locale at all.
[[nodiscard]] std::optional<std::string> posix_locale_to_bcp47(std::string_view name);

// The locale of messages: the first set of LC_ALL, LC_MESSAGES and LANG, as a BCP-47 tag.
[[nodiscard]] std::optional<std::string> system_locale(const EnvironmentLookup& lookup);

class OsInfoPlugin final : public Plugin {
 public:
  OsInfoPlugin();
  explicit OsInfoPlugin(EnvironmentLookup lookup);

  [[nodiscard]] std::string_view name() const override { return "os"; }
  bool handle(App& app, const Invocation& invocation) override;

 private:
  EnvironmentLookup lookup_;
  OsDescription os_;
};

}  // namespace tavlo::framework
