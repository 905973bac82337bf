#include "framework/opener.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "framework/ascii.hpp"
#include "framework/command_args.hpp"
#include "framework/url_pattern.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kUrlKey = "url";
constexpr std::string_view kAppKey = "app";
constexpr std::string_view kNoSystemOpener = "no system handler is available to open urls";
constexpr std::string_view kMailtoScheme = "mailto:";
// Header names a mail program may take as a file to attach.
constexpr std::string_view kAttachmentHeader = "attach";
// Rounds of percent-decoding of a mail link; one still encoded after them is refused.
constexpr int kMaxDecodingRounds = 8;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char l = ascii_lower(c);
  if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  return -1;
}

// One round: every "%XX" becomes its byte; anything else stays.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `text` decoded until no escape is left, as a program that decodes more than once may read it;
// empty when it is still encoded after kMaxDecodingRounds.
std::optional<std::string> fully_decoded(std::string_view text) {
  std::string decoded(text);
  for (int round = 0;; ++round) {
    auto next = percent_decoded(decoded);
    if (next == decoded) return decoded;
    if (round == kMaxDecodingRounds) return std::nullopt;
    decoded = std::move(next);
  }
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool starts_with_mailto(std::string_view url) {
  return url.size() >= kMailtoScheme.size() &&
         std::equal(kMailtoScheme.begin(), kMailtoScheme.end(), url.begin(),
                    [](char wanted, char given) { return wanted == ascii_lower(given); });
}

// Where the parts of a URL's authority stand in it ("scheme://user@host:port/...").
struct AuthorityParts {
  std::size_t host_start = 0;
  std::string_view user;  // empty without one
  std::string_view host;
  std::optional<std::string_view> port;
};

std::optional<AuthorityParts> authority_of(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const auto start = separator + 3;
  const auto end = std::min(url.find_first_of("/?#\\", start), url.size());
  const auto authority = url.substr(start, end - start);
  AuthorityParts parts;
  const auto at = authority.rfind('@');
  const auto host_start = at == std::string_view::npos ? 0 : at + 1;
  if (at != std::string_view::npos) parts.user = authority.substr(0, at);
  // An IPv6 literal holds colons of its own; the port comes after its closing bracket.
  auto port = authority.find(':', host_start);
  if (authority.substr(host_start).starts_with('[')) {
    const auto close = authority.find(']', host_start);
    port = close == std::string_view::npos ? std::string_view::npos : authority.find(':', close);
  }
  parts.host_start = start + host_start;
  parts.host = authority.substr(
      host_start, port == std::string_view::npos ? std::string_view::npos : port - host_start);
  if (port != std::string_view::npos) parts.port = authority.substr(port + 1);
  return parts;
}

// A port the handler shows as the number it is: digits only, within the range of ports.
bool is_port(std::string_view port) {
  constexpr std::size_t kMaxPortDigits = 5;
  constexpr unsigned kMaxPort = 65535;
  if (port.size() > kMaxPortDigits ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  unsigned value = 0;
  for (const char c : port) value = value * 10 + static_cast<unsigned>(c - '0');
  return value <= kMaxPort;
}

// Characters no host name holds once decoded; the web engine refuses a host with any of them.
constexpr std::string_view kForbiddenInHost = " #%/:<>?@[\\]^|";

// A host as the engine reads it: its escapes decoded once. Refused when what they hide is no
// host name (an escape left over, a separator, a control or an invisible character).
Result<std::string> decoded_host(std::string_view host) {
  if (host.find('%') == std::string_view::npos) return std::string(host);
  auto decoded = percent_decoded(host);
  if (decoded.find_first_of(kForbiddenInHost) != std::string::npos ||
      has_unsafe_character(decoded)) {
    return fail("the host " + std::string(host) + " hides what it is");
  }
  return decoded;
}

// The domain of one address: what follows its last "@" (nothing without one).
std::string_view domain_of(std::string_view address) {
  const auto at = address.rfind('@');
  return at == std::string_view::npos ? std::string_view{} : address.substr(at + 1);
}

// One list of addresses ("a@b.uz,c@d.uz") as it stands in a mail link, each domain in its ASCII
// form; refused when an address, decoded, holds what hides it, or its domain has no ASCII form
// that can take its place.
Result<std::string> with_ascii_domains(std::string_view addresses,
                                       const HostNameEncoder* host_names) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto comma = addresses.find(',', start);
    const auto address = addresses.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const auto decoded = fully_decoded(address);
    if (!decoded || has_unsafe_character(*decoded)) {
      return fail("the address " + std::string(address) + " hides what it is");
    }
    // An encoded comma makes more addresses of one for the mail program: their domains are
    // left as they are written only when plain ASCII.
    if (decoded->find(',') != std::string::npos) {
      std::size_t piece = 0;
      while (piece != std::string::npos) {
        const auto next = decoded->find(',', piece);
        if (!is_ascii(domain_of(std::string_view(*decoded).substr(
                piece, next == std::string::npos ? std::string::npos : next - piece)))) {
          return fail("the address " + std::string(address) + " hides its domain");
        }
        piece = next == std::string::npos ? next : next + 1;
      }
    }
    const auto domain = domain_of(*decoded);
    std::string written(address);
    if (!is_ascii(domain)) {
      if (host_names == nullptr) return fail("no host name encoder");
      const auto ascii = TRY(host_names->to_ascii(domain));
      // The domain as written must be the part after the address's last "@".
      const auto raw_at = address.rfind('@');
      if (raw_at == std::string_view::npos ||
          fully_decoded(address.substr(raw_at + 1)) != std::string(domain)) {
        return fail("the address " + std::string(address) + " hides its domain");
      }
      written = std::string(address.substr(0, raw_at + 1)) + ascii;
    }
    out += written;
    if (comma == std::string_view::npos) return out;
    out += ',';
    start = comma + 1;
  }
}

// Whether a mail link's header carries addresses the mail program shows as recipients.
bool names_recipients(std::string_view name) {
  const auto decoded = fully_decoded(name);
  if (!decoded) return true;
  std::string lowered(*decoded);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
  return lowered == "to" || lowered == "cc" || lowered == "bcc";
}

bool url_entry_matches(const Json& entry, std::string_view url) {
  if (!entry.is_object()) return false;
  const auto pattern = entry.find(kUrlKey);
  return pattern != entry.end() && pattern->is_string() &&
         url_matches(pattern->get_ref<const std::string&>(), url);
}

bool app_admitted(const Json& entry, const std::optional<std::string>& application) {
  if (!application) return true;
  const auto app = entry.find(kAppKey);
  if (app == entry.end()) return false;
  return (app->is_boolean() && app->get<bool>()) ||
         (app->is_string() && app->get_ref<const std::string&>() == *application);
}

}  // namespace

bool mailto_names_an_attachment(std::string_view url) {
  if (!starts_with_mailto(url)) return false;
  auto decoded = fully_decoded(url.substr(kMailtoScheme.size()));
  if (!decoded) return true;
  std::transform(decoded->begin(), decoded->end(), decoded->begin(), ascii_lower);
  // Every header after the address, wherever a mail program may see one begin.
  std::size_t at = decoded->find_first_of("?&\r\n");
  while (at != std::string::npos) {
    std::size_t start = at + 1;
    while (start < decoded->size() && ((*decoded)[start] == ' ' || (*decoded)[start] == '\t')) {
      ++start;
    }
    if (std::string_view(*decoded).substr(start).starts_with(kAttachmentHeader)) return true;
    at = decoded->find_first_of("?&\r\n", start);
  }
  return false;
}

Result<std::string> with_ascii_host(std::string_view url, const HostNameEncoder* host_names) {
  const auto parts = authority_of(url);
  if (!parts) return std::string(url);
  // The handler shows the user part decoded, and a port that is no number as it stands.
  const auto user = fully_decoded(parts->user);
  if (!user || has_unsafe_character(*user)) return fail("the user part hides what it is");
  if (parts->port && !is_port(*parts->port)) return fail("the port is no number");
  const auto host = TRY(decoded_host(parts->host));
  auto ascii = host;
  if (!is_ascii(host)) {
    if (host_names == nullptr) return fail("no host name encoder");
    ascii = TRY(host_names->to_ascii(host));
  }
  if (ascii == parts->host) return std::string(url);
  return std::string(url.substr(0, parts->host_start)) + ascii +
         std::string(url.substr(parts->host_start + parts->host.size()));
}

Result<std::string> with_ascii_mail_domains(std::string_view url,
                                            const HostNameEncoder* host_names) {
  if (!starts_with_mailto(url)) return std::string(url);
  const auto query = url.find('?');
  const auto to = url.substr(kMailtoScheme.size(), query == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : query - kMailtoScheme.size());
  std::string out = std::string(url.substr(0, kMailtoScheme.size()));
  if (!to.empty()) out += TRY(with_ascii_domains(to, host_names));
  if (query == std::string_view::npos) return out;
  out += '?';
  const auto headers = url.substr(query + 1);
  std::size_t start = 0;
  while (true) {
    const auto amp = headers.find('&', start);
    const auto header =
        headers.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const auto equals = header.find('=');
    if (equals != std::string_view::npos && names_recipients(header.substr(0, equals))) {
      out += std::string(header.substr(0, equals + 1));
      out += TRY(with_ascii_domains(header.substr(equals + 1), host_names));
    } else {
      out += std::string(header);
    }
    if (amp == std::string_view::npos) return out;
    out += '&';
    start = amp + 1;
  }
}

bool opener_scope_allows(const CommandScope& scope, std::string_view url,
                         const std::optional<std::string>& application) {
  const auto allowed = [&](const Json& entry) {
    return url_entry_matches(entry, url) && app_admitted(entry, application);
  };
  const auto denied = [&](const Json& entry) { return url_entry_matches(entry, url); };
  return std::any_of(scope.allow.begin(), scope.allow.end(), allowed) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), denied);
}

bool OpenerPlugin::handle(App& /*app*/, const Invocation& invocation) {
  if (invocation.command != "open_url") return false;
  if (auto opened = open_url(invocation); !opened) {
    invocation.responder.reject(opened.error());
  } else {
    invocation.responder.resolve(nullptr);
  }
  return true;
}

Result<void> OpenerPlugin::open_url(const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto url = TRY(required_string(invocation.args, "url", command));
  const auto with = TRY(optional_string(invocation.args, "with", command));
  // A URL the system's handlers could split or the user misread, or a mail link that attaches a
  // file, never leaves; a host or a recipient's domain in another script, written out or
  // encoded, leaves in the form that shows what it is.
  if (has_unsafe_character(url) || mailto_names_an_attachment(url)) {
    return fail(std::string(kOpenUrlRefused) + url);
  }
  auto ascii = with_ascii_host(url, host_names_.get());
  if (ascii) ascii = with_ascii_mail_domains(*ascii, host_names_.get());
  if (!ascii || has_unsafe_character(*ascii) ||
      !opener_scope_allows(invocation.scope, *ascii, with)) {
    return fail(std::string(kOpenUrlRefused) + url);
  }
  if (!system_) return fail(std::string(kNoSystemOpener));
  return system_->open(*ascii, with);
}

std::string link_interception_script() {
  // A primary-button click (no Meta, no Alt) on a link with an href that opens a new window
  // (target "_blank", or Ctrl/Shift held) goes to the system's handler when its protocol is one
  // the opener knows; a click the page already cancelled is left alone.
  return R"JS((() => {
  const protocols = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start ? start.closest("a[href]") : null;
    if (!link) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, window.location.href); } catch { return; }
    if (!protocols.has(url.protocol)) return;
    const shell = window.__TAVLO_SHELL__;
    if (!shell) return;
    event.preventDefault();
    shell.invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();)JS";
}

}  // namespace tavlo::framework
