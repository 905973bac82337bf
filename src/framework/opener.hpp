#pragma once

// Opens URLs with the system's default handler; optionally turns link clicks that would leave the
// application into such opens.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/host_names.hpp"
#include "framework/invocation.hpp"
#include "framework/plugin.hpp"
#include "framework/system_opener.hpp"

namespace tavlo::framework {

enum class LinkInterception { Off, On };

inline constexpr std::string_view kOpenUrlKey = "plugin:opener|open_url";

// "Not allowed to open url " + the URL.
inline constexpr std::string_view kOpenUrlRefused = "Not allowed to open url ";

// The page script that sends qualifying link clicks to "plugin:opener|open_url".
[[nodiscard]] std::string link_interception_script();

// Whether `url` is a mail link that asks the mail program to attach something: a "mailto:" URL
// with a header whose name begins with "attach" ("attach", "attachment"), in any case and however
// percent-encoded. The mail program would attach a local file to a message the user may send.
[[nodiscard]] bool mailto_names_an_attachment(std::string_view url);

// `url` with the host of its authority decoded and in ASCII, as the web engine spells a link it
// follows; the same text when the host is plain ASCII already or the URL has no authority (a
// mail or phone link never has one). An "http:" or "https:" URL is read as a browser reads it
// (scheme in any case, any run of "/" and "\" before the authority, which a "\" ends too) and
// comes back in the form every reader splits alike: "https://", the checked host, a host written
// as numbers in its normal form ("https://0x7f.1" as "https://127.0.0.1", "[0:0::1]" as
// "[::1]"), the port without leading zeros and none for the scheme's own. Refused when what the
// handler would show hides what it is: a host that, written or decoded, has a character no host
// holds or an unsafe one, numbers that are no address ("256.0.0.1", "1.2.3.4.5"), a user part
// that once decoded has an unsafe character, ends an authority or is not ASCII, a port that is no
// number, a web URL without a host or with less than two slashes before it; and when the host is
// not ASCII (or has a label "xn--…") and `host_names` is null or finds no ASCII form made of
// letters, digits, "-" and ".".
[[nodiscard]] Result<std::string> with_ascii_host(std::string_view url,
                                                  const HostNameEncoder* host_names);

// A "mailto:" `url` with the domain of every address in ASCII: those before "?" and those of
// every header that holds addresses ("to", "cc", "bcc", "reply-to", "from", ...), split at ","
// and ";" as a mail program splits them; any other URL as it is. Refused when an address list,
// decoded, has an unsafe character, a header separator or a bracketed address, when an address
// has two "@", or when a domain is not ASCII and cannot be put in its ASCII form where it stands
// (an encoded separator or "@" before it, no encoder, an ASCII form that is no host name); and
// when decoding the whole link brings out a header that holds addresses (after an encoded "?" or
// "&", or at the start of a line), which the link does not show.
[[nodiscard]] Result<std::string> with_ascii_mail_domains(std::string_view url,
                                                          const HostNameEncoder* host_names);

// What the opener reads a URL to name: its scheme; the user part, host and port of its authority
// (a web URL's found as a browser finds it), the host decoded and in its normal ASCII form
// (numbers as a browser writes them, "0x7f.1" as "127.0.0.1"), the port without leading zeros or
// the scheme's own; and for a mail link each address before "?" as ("to", address), then each
// header in order, one (name, address) per address of a header that holds addresses, else
// (name, value), and ("#", the fragment as written) when there is one; names and values decoded,
// names in lower case, domains in ASCII. Refused where a browser reads no host, or a domain has
// no ASCII form that is a host name.
struct UrlReading {
  std::string scheme;
  std::optional<std::string> user;
  std::string host;
  std::optional<std::string> port;
  std::vector<std::pair<std::string, std::string>> mail;
  bool operator==(const UrlReading&) const = default;
};
[[nodiscard]] Result<UrlReading> read_url(std::string_view url, const HostNameEncoder* host_names);

// The form of `url` the opener hands to the system: `with_ascii_host` and then
// `with_ascii_mail_domains` of it. Refused when the URL or that form has an unsafe character, a
// mail link names an attachment, a phone number holds more than ASCII digits, separators and
// parameters; and when that form, read again, is not its own form or does not name what `url`
// names (`read_url`).
[[nodiscard]] Result<std::string> url_to_hand_over(std::string_view url,
                                                   const HostNameEncoder* host_names);

// Whether the scope admits opening `url` (with the named application, if any): an allowed entry's
// "url" pattern matches and no denied entry's does. An application must be admitted by the
// allowed entry's "app" (true for any, or the application's name); entries without one admit only
// the system's default handler.
[[nodiscard]] bool opener_scope_allows(const CommandScope& scope, std::string_view url,
                                       const std::optional<std::string>& application);

class OpenerPlugin final : public Plugin {
 public:
  // Without a system opener every open fails; the program passes the operating system's. Without
  // a host name encoder a URL whose host is not ASCII is refused.
  explicit OpenerPlugin(LinkInterception interception,
                        std::shared_ptr<SystemOpener> system = nullptr,
                        std::shared_ptr<HostNameEncoder> host_names = nullptr)
      : interception_(interception),
        system_(std::move(system)),
        host_names_(std::move(host_names)) {}

  [[nodiscard]] std::string_view name() const override { return "opener"; }
  [[nodiscard]] std::string init_script() const override {
    return interception_ == LinkInterception::On ? link_interception_script() : std::string{};
  }
  bool handle(App& app, const Invocation& invocation) override;

 private:
  [[nodiscard]] Result<void> open_url(const Invocation& invocation);

  LinkInterception interception_;
  std::shared_ptr<SystemOpener> system_;
  std::shared_ptr<HostNameEncoder> host_names_;
};

}  // namespace tavlo::framework
