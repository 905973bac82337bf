#include "framework/opener.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "framework/ascii.hpp"
#include "framework/command_args.hpp"
#include "framework/numeric_host.hpp"
#include "framework/url_pattern.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kUrlKey = "url";
constexpr std::string_view kAppKey = "app";
constexpr std::string_view kNoSystemOpener = "no system handler is available to open urls";
constexpr std::string_view kMailtoScheme = "mailto:";
constexpr std::string_view kTelScheme = "tel:";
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

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  return url.size() >= scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char wanted, char given) { return wanted == ascii_lower(given); });
}

bool starts_with_mailto(std::string_view url) {
  return starts_with_scheme(url, kMailtoScheme);
}

// Schemes a browser reads by its special rules: any run of "/" and "\" may stand between the
// scheme and the authority, and a "\" ends the authority as a "/" does.
constexpr std::array<std::string_view, 2> kWebSchemes = {"http:", "https:"};
constexpr std::string_view kAuthorityEnd = "/?#\\";
// What a web URL has between its scheme and its authority in the form every reader splits alike.
constexpr std::string_view kWebLead = "://";

// Where the parts of a URL's authority stand in it ("scheme://user@host:port/...").
struct AuthorityParts {
  std::string_view scheme;  // as written
  bool web = false;         // one of kWebSchemes
  std::string_view lead;    // from the scheme's ":" to the authority ("://" as a rule)
  std::optional<std::string_view> user;
  std::string_view host;
  std::optional<std::string_view> port;
  std::string_view rest;  // from the character that ends the authority
};

// Nothing when the URL has no authority. A web URL always has one, found as a browser finds it;
// any other has one only after "://".
std::optional<AuthorityParts> authority_of(std::string_view url) {
  AuthorityParts parts;
  const auto web =
      std::find_if(kWebSchemes.begin(), kWebSchemes.end(),
                   [&](std::string_view scheme) { return starts_with_scheme(url, scheme); });
  std::size_t start = 0;
  if (web != kWebSchemes.end()) {
    parts.web = true;
    parts.scheme = url.substr(0, web->size() - 1);
    start = std::min(url.find_first_not_of("/\\", web->size()), url.size());
  } else {
    // A mail or phone link has no authority: a "://" in it is text ("?body=https://…").
    if (starts_with_scheme(url, kMailtoScheme) || starts_with_scheme(url, kTelScheme)) {
      return std::nullopt;
    }
    const auto separator = url.find(kWebLead);
    if (separator == std::string_view::npos) return std::nullopt;
    parts.scheme = url.substr(0, separator);
    start = separator + kWebLead.size();
  }
  parts.lead = url.substr(parts.scheme.size(), start - parts.scheme.size());
  const auto end = std::min(url.find_first_of(kAuthorityEnd, start), url.size());
  const auto authority = url.substr(start, end - start);
  parts.rest = url.substr(end);
  const auto at = authority.rfind('@');
  const auto host_start = at == std::string_view::npos ? 0 : at + 1;
  if (at != std::string_view::npos) parts.user = authority.substr(0, at);
  // An IPv6 literal holds colons of its own; the port comes after its closing bracket.
  auto port = authority.find(':', host_start);
  if (authority.substr(host_start).starts_with('[')) {
    const auto close = authority.find(']', host_start);
    port = close == std::string_view::npos ? std::string_view::npos : authority.find(':', close);
  }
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

// Characters no host name holds, as written or once decoded; the web engine refuses a host with
// any of them.
constexpr std::string_view kForbiddenInHost = " #%/:<>?@[\\]^|";

// A host as the engine reads it: its escapes decoded once. Refused when it holds, written or
// decoded, what is no part of a host name (an escape left over, a separator, a control or an
// invisible character).
Result<std::string> decoded_host(std::string_view host) {
  auto decoded =
      host.find('%') == std::string_view::npos ? std::string(host) : percent_decoded(host);
  if (decoded.find_first_of(kForbiddenInHost) != std::string::npos ||
      has_unsafe_character(decoded)) {
    return fail("the host " + std::string(host) + " hides what it is");
  }
  return decoded;
}

// What the ASCII form of a host name in another script may hold: letters, digits, "-" and ".".
// A mapping that brings in anything else ("＠" to "@", "／" to "/") made a separator of a letter.
bool is_ascii_host_name(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

// Whether a label of `host` is the ASCII form of one in another script ("xn--…").
bool has_ascii_compatible_label(std::string_view host) {
  constexpr std::string_view kAsciiCompatiblePrefix = "xn--";
  std::string lowered(host);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
  return lowered.starts_with(kAsciiCompatiblePrefix) ||
         lowered.find("." + std::string(kAsciiCompatiblePrefix)) != std::string::npos;
}

// A domain in another script in its ASCII form, refused when that form is no host name.
Result<std::string> ascii_domain(std::string_view domain, const HostNameEncoder* host_names) {
  if (host_names == nullptr) return fail("no host name encoder");
  auto ascii = TRY(host_names->to_ascii(domain));
  if (!is_ascii_host_name(ascii)) return fail("the host name " + ascii + " is no host name");
  return ascii;
}

// The host of an authority as a browser reads it and the handler is to be given it: decoded, in
// ASCII, and a number-written address of a web URL in its one normal form ("0x7f.1" is
// "127.0.0.1", "[0:0::1]" is "[::1]"). Refused where a browser refuses it.
Result<std::string> normal_host(std::string_view written, bool web,
                                const HostNameEncoder* host_names) {
  if (written.starts_with('[')) {
    const auto address = written.size() >= 2 && written.ends_with(']')
                             ? ipv6_normal_form(written.substr(1, written.size() - 2))
                             : std::nullopt;
    if (!address) return fail("the host " + std::string(written) + " is no IPv6 address");
    return "[" + *address + "]";
  }
  auto host = TRY(decoded_host(written));
  if (!is_ascii(host)) {
    host = TRY(ascii_domain(host, host_names));
  } else if (has_ascii_compatible_label(host)) {
    // Written in its ASCII form already: a browser opens it only when that form is sound.
    TRY_VOID(ascii_domain(host, host_names));
  }
  if (web && ends_in_a_number(host)) {
    auto address = ipv4_normal_form(host);
    if (!address) return fail("the host " + std::string(written) + " is no IPv4 address");
    return *std::move(address);
  }
  return host;
}

// The port of a web URL as a browser reads it: any run of digits up to 65535, leading zeros
// dropped, and none at all when it is empty or the scheme's own (a scope sees one spelling).
Result<std::optional<std::string>> normal_web_port(std::string_view scheme, std::string_view port) {
  constexpr unsigned kMaxPort = 65535;
  constexpr unsigned kHttpPort = 80;
  constexpr unsigned kHttpsPort = 443;
  unsigned value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return fail("the port is no number");
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxPort) return fail("the port is past the last one");
  }
  const bool https = starts_with_scheme(scheme, "https");
  if (port.empty() || value == (https ? kHttpsPort : kHttpPort)) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(std::to_string(value));
}

// A user part as the handler shows it, decoded: refused when it holds what hides it, what ends an
// authority ("https://apple.com%2F@example.com/" shows as "https://apple.com/@example.com/"), or
// a letter of another script, which a host shows only in its ASCII form.
Result<void> check_user_part(std::string_view user) {
  const auto decoded = fully_decoded(user);
  if (!decoded || has_unsafe_character(*decoded) ||
      decoded->find_first_of(kAuthorityEnd) != std::string::npos || !is_ascii(*decoded)) {
    return fail("the user part " + std::string(user) + " hides what it is");
  }
  return {};
}

// Where a mail program splits a list of addresses.
constexpr std::string_view kAddressSeparators = ",;";
// What no address in a mail link holds once decoded: the separators of its headers, which a
// program that decodes first splits at, and the brackets of a named address ("Name<a@b.uz>"),
// whose name shows as an address of its own.
constexpr std::string_view kNotInAddresses = "?&<>";
// The headers of a mail link whose values are addresses, as a mail program reads them.
constexpr std::array<std::string_view, 16> kAddressHeaders = {"to",
                                                              "cc",
                                                              "bcc",
                                                              "from",
                                                              "sender",
                                                              "reply-to",
                                                              "resent-from",
                                                              "resent-sender",
                                                              "resent-to",
                                                              "resent-cc",
                                                              "resent-bcc",
                                                              "mail-reply-to",
                                                              "mail-followup-to",
                                                              "disposition-notification-to",
                                                              "return-path",
                                                              "errors-to"};
// Where a header of a mail link begins once the link is decoded: after a separator of headers,
// and at the start of a line.
constexpr std::string_view kDecodedHeaderStarts = "?&\r\n";

// The domain of one address: what follows its "@" (nothing without one).
std::string_view domain_of(std::string_view address) {
  const auto at = address.rfind('@');
  return at == std::string_view::npos ? std::string_view{} : address.substr(at + 1);
}

// `list` cut at every one of `separators`.
std::vector<std::string_view> split(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto end = list.find_first_of(separators, start);
    pieces.push_back(list.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// Whether a mail link's header carries addresses; one encoded too deeply to tell may.
bool holds_addresses(std::string_view name) {
  const auto decoded = fully_decoded(name);
  if (!decoded) return true;
  std::string lowered(*decoded);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
  const auto start = lowered.find_first_not_of(" \t");
  const auto end = lowered.find_last_not_of(" \t");
  if (start == std::string::npos) return false;
  lowered = lowered.substr(start, end + 1 - start);
  return std::find(kAddressHeaders.begin(), kAddressHeaders.end(), lowered) !=
         kAddressHeaders.end();
}

// One list of addresses ("a@b.uz,c@d.uz") as it stands in a mail link, each domain in its ASCII
// form. Refused when the list, decoded, holds what hides it or what a mail program reads another
// way, an address has more than one "@", or a domain in another script has no ASCII form that can
// take its place.
Result<std::string> with_ascii_domains(std::string_view addresses,
                                       const HostNameEncoder* host_names) {
  const auto decoded = fully_decoded(addresses);
  if (!decoded || has_unsafe_character(*decoded) ||
      decoded->find_first_of(kNotInAddresses) != std::string::npos) {
    return fail("the addresses " + std::string(addresses) + " hide what they are");
  }
  const auto decoded_pieces = split(*decoded, kAddressSeparators);
  bool ascii = true;
  for (const auto address : decoded_pieces) {
    if (std::count(address.begin(), address.end(), '@') > 1) {
      return fail("the address " + std::string(address) + " has more than one domain");
    }
    ascii = ascii && is_ascii(domain_of(address));
  }
  if (ascii) return std::string(addresses);
  const auto written = split(addresses, kAddressSeparators);
  // An encoded separator makes more addresses for the mail program than the link shows.
  if (written.size() != decoded_pieces.size()) {
    return fail("the addresses " + std::string(addresses) + " hide a domain");
  }
  std::string out;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto address = written[i];
    const auto domain = domain_of(decoded_pieces[i]);
    if (is_ascii(domain)) {
      out += address;
    } else {
      if (domain.find_first_of(kForbiddenInHost) != std::string_view::npos) {
        return fail("the domain " + std::string(domain) + " is no host name");
      }
      const auto ascii = TRY(ascii_domain(domain, host_names));
      // The domain as written must be the part after the address's "@".
      const auto raw_at = address.rfind('@');
      if (raw_at == std::string_view::npos ||
          fully_decoded(address.substr(raw_at + 1)) != std::string(domain)) {
        return fail("the address " + std::string(address) + " hides its domain");
      }
      out += std::string(address.substr(0, raw_at + 1)) + ascii;
    }
    // The separator as written: the pieces stand where the written ones do.
    const auto end = static_cast<std::size_t>(address.data() - addresses.data()) + address.size();
    if (end < addresses.size()) out += addresses[end];
  }
  return out;
}

// The headers of a mail link as written (RFC 6068): after its first "?", split at "&".
std::vector<std::string_view> written_headers(std::string_view url) {
  const auto query = url.find('?');
  if (query == std::string_view::npos) return {};
  return split(url.substr(query + 1), "&");
}

// A decoded mail link as a program that decodes it whole reads it, separators that were encoded
// included, and with a header at the start of every line, as the attachment check sees one: no
// header that may hold addresses has a domain in another script, and none that may hold addresses
// shows up only once decoded (a recipient the link does not show).
Result<void> check_hidden_addresses(std::string_view url) {
  const auto decoded = fully_decoded(url.substr(kMailtoScheme.size()));
  if (!decoded) return fail("the mail link is encoded too deeply");
  const auto written = written_headers(url);
  const auto written_address_headers =
      std::count_if(written.begin(), written.end(), [](std::string_view header) {
        const auto equals = header.find('=');
        return equals != std::string_view::npos && holds_addresses(header.substr(0, equals));
      });
  std::ptrdiff_t address_headers = 0;
  const std::string_view text(*decoded);
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const auto end = text.find_first_of(kDecodedHeaderStarts, start);
    auto values = text.substr(start, end == std::string_view::npos ? end : end - start);
    // A header after a line break may be written "Name: value".
    const bool line = !first && (text[start - 1] == '\r' || text[start - 1] == '\n');
    const auto name_end = values.find_first_of(line ? "=:" : "=");
    const bool header =
        !first && name_end != std::string_view::npos && holds_addresses(values.substr(0, name_end));
    if (header) {
      ++address_headers;
      values = values.substr(name_end + 1);
    }
    if (first || header) {
      // Each "@" starts a domain, in a named address too.
      for (auto at = values.find('@'); at != std::string_view::npos;
           at = values.find('@', at + 1)) {
        const auto rest = values.substr(at + 1);
        if (!is_ascii(rest.substr(0, rest.find_first_of(",;<>@")))) {
          return fail("the mail link hides a domain");
        }
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (address_headers != written_address_headers) return fail("the mail link hides a recipient");
  return {};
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

// A phone number as the dialler shows it, decoded: ASCII digits and what a number is written
// with ("+", "*", "#", the visual separators "-", ".", "(", ")" and blanks), then parameters
// (";name=value") in printable ASCII. A letter of a right-to-left script reorders the digits
// around it, and digits of another script or a domain in one show another number or place.
bool tel_hides_its_number(std::string_view url) {
  constexpr std::string_view kNumberCharacters = "0123456789+*#-.() ";
  if (!starts_with_scheme(url, kTelScheme)) return false;
  const auto decoded = fully_decoded(url.substr(kTelScheme.size()));
  if (!decoded) return true;
  const auto parameters = std::min(decoded->find(';'), decoded->size());
  const std::string_view text(*decoded);
  const auto number = text.substr(0, parameters);
  const auto rest = text.substr(parameters);
  return number.find_first_not_of(kNumberCharacters) != std::string_view::npos ||
         !std::all_of(rest.begin(), rest.end(), [](char c) { return c > ' ' && c < '\x7f'; });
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
  if (parts->user) TRY_VOID(check_user_part(*parts->user));
  std::optional<std::string> port(parts->port);
  if (parts->web && port) {
    port = TRY(normal_web_port(parts->scheme, *port));
  } else if (port && !is_port(*port)) {
    return fail("the port is no number");
  }
  const auto host = TRY(normal_host(parts->host, parts->web, host_names));
  std::string out;
  if (parts->web) {
    // A browser reads no URL without a host, and one with less than two slashes before its host
    // against the page it stands on ("https:/x" is a path there); the handler has no such page.
    if (host.empty() || parts->lead.size() < kWebLead.size()) {
      return fail("no host where every browser reads one");
    }
    // The form every reader splits alike, so the handler reads the host that was checked.
    out = std::string(parts->scheme) + std::string(kWebLead);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  } else {
    out = std::string(parts->scheme) + std::string(parts->lead);
  }
  if (parts->user) out += std::string(*parts->user) + '@';
  out += host;
  if (port) out += ':' + *port;
  if (parts->web && parts->rest.starts_with('\\')) {
    out += '/';
    out += parts->rest.substr(1);
  } else {
    out += parts->rest;
  }
  return out;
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
  if (query != std::string_view::npos) {
    out += '?';
    const auto headers = split(url.substr(query + 1), "&");
    for (std::size_t i = 0; i < headers.size(); ++i) {
      const auto header = headers[i];
      const auto equals = header.find('=');
      if (equals != std::string_view::npos && holds_addresses(header.substr(0, equals))) {
        out += std::string(header.substr(0, equals + 1));
        out += TRY(with_ascii_domains(header.substr(equals + 1), host_names));
      } else {
        out += std::string(header);
      }
      if (i + 1 < headers.size()) out += '&';
    }
  }
  TRY_VOID(check_hidden_addresses(out));
  return out;
}

Result<UrlReading> read_url(std::string_view url, const HostNameEncoder* host_names) {
  UrlReading reading;
  reading.scheme = std::string(url.substr(0, url.find(':')));
  std::transform(reading.scheme.begin(), reading.scheme.end(), reading.scheme.begin(), ascii_lower);
  if (const auto parts = authority_of(url)) {
    if (parts->user) reading.user = std::string(*parts->user);
    reading.host = TRY(normal_host(parts->host, parts->web, host_names));
    if (parts->web && parts->port) {
      reading.port = TRY(normal_web_port(parts->scheme, *parts->port));
    } else if (parts->port) {
      reading.port = std::string(*parts->port);
    }
  }
  if (!starts_with_mailto(url)) return reading;
  // Addresses as a mail program reads them: decoded, then split.
  const auto add_addresses = [&](const std::string& name, std::string_view list) -> Result<void> {
    const auto decoded = fully_decoded(list);
    if (!decoded) return fail("the mail link is encoded too deeply");
    for (const auto address : split(*decoded, kAddressSeparators)) {
      const auto domain = domain_of(address);
      std::string read(address);
      if (!is_ascii(domain)) {
        read = std::string(address.substr(0, address.size() - domain.size())) +
               TRY(ascii_domain(domain, host_names));
      }
      reading.mail.emplace_back(name, std::move(read));
    }
    return {};
  };
  // A fragment is no part of the mail: a "#" that a mapping brings in ends what the program reads.
  const auto fragment = url.find('#');
  const auto mail = url.substr(0, fragment);
  const auto query = mail.find('?');
  const auto to = mail.substr(kMailtoScheme.size(), query == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : query - kMailtoScheme.size());
  if (!to.empty()) TRY_VOID(add_addresses("to", to));
  for (const auto header : written_headers(mail)) {
    const auto equals = header.find('=');
    auto name = fully_decoded(header.substr(0, equals));
    const auto value = fully_decoded(equals == std::string_view::npos ? std::string_view{}
                                                                      : header.substr(equals + 1));
    if (!name || !value) return fail("the mail link is encoded too deeply");
    std::transform(name->begin(), name->end(), name->begin(), ascii_lower);
    if (equals != std::string_view::npos && holds_addresses(*name)) {
      TRY_VOID(add_addresses(*name, header.substr(equals + 1)));
    } else {
      reading.mail.emplace_back(std::move(*name), *value);
    }
  }
  if (fragment != std::string_view::npos) reading.mail.emplace_back("#", url.substr(fragment + 1));
  return reading;
}

Result<std::string> url_to_hand_over(std::string_view url, const HostNameEncoder* host_names) {
  // A URL the system's handlers could split or the user misread, or a mail link that attaches a
  // file, never leaves; a host or a recipient's domain in another script, written out or
  // encoded, leaves in the form that shows what it is.
  const auto checked_form = [host_names](std::string_view text) -> Result<std::string> {
    if (has_unsafe_character(text) || mailto_names_an_attachment(text) ||
        tel_hides_its_number(text)) {
      return fail("the url hides what it is");
    }
    auto form = TRY(with_ascii_host(text, host_names));
    form = TRY(with_ascii_mail_domains(form, host_names));
    if (has_unsafe_character(form)) return fail("the url hides what it is");
    return form;
  };
  auto handed = TRY(checked_form(url));
  // What leaves is read again by the same reader: every check holds for it, it is its own form,
  // and it names the scheme, host and recipients that were checked. A mapping that made a
  // separator of a letter ("＠" to "@") reads as another URL.
  if (TRY(checked_form(handed)) != handed) return fail("the url reads another way once rewritten");
  if (TRY(read_url(url, host_names)) != TRY(read_url(handed, host_names))) {
    return fail("the url names something else once rewritten");
  }
  return handed;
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
  const auto handed = url_to_hand_over(url, host_names_.get());
  if (!handed || !opener_scope_allows(invocation.scope, *handed, with)) {
    return fail(std::string(kOpenUrlRefused) + url);
  }
  if (!system_) return fail(std::string(kNoSystemOpener));
  return system_->open(*handed, with);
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
