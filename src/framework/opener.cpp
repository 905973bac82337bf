#include "framework/opener.hpp"

#include <algorithm>
#include <cctype>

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

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char l = lower(c);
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
  if (url.size() < kMailtoScheme.size() ||
      !std::equal(kMailtoScheme.begin(), kMailtoScheme.end(), url.begin(),
                  [](char wanted, char given) { return wanted == lower(given); })) {
    return false;
  }
  std::string decoded(url.substr(kMailtoScheme.size()));
  for (int round = 0;; ++round) {
    auto next = percent_decoded(decoded);
    if (next == decoded) break;
    if (round == kMaxDecodingRounds) return true;
    decoded = std::move(next);
  }
  std::transform(decoded.begin(), decoded.end(), decoded.begin(), lower);
  // Every header after the address, wherever a mail program may see one begin.
  std::size_t at = decoded.find_first_of("?&\r\n");
  while (at != std::string::npos) {
    std::size_t start = at + 1;
    while (start < decoded.size() && (decoded[start] == ' ' || decoded[start] == '\t')) ++start;
    if (std::string_view(decoded).substr(start).starts_with(kAttachmentHeader)) return true;
    at = decoded.find_first_of("?&\r\n", start);
  }
  return false;
}

Result<std::string> with_ascii_host(std::string_view url, const HostNameEncoder* host_names) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return std::string(url);
  const auto start = separator + 3;
  const auto end = std::min(url.find_first_of("/?#\\", start), url.size());
  const auto authority = url.substr(start, end - start);
  // The host follows any user part and comes before any port (an IPv6 literal is ASCII).
  const auto at = authority.rfind('@');
  const auto host_start = at == std::string_view::npos ? 0 : at + 1;
  const auto port = authority.find(':', host_start);
  const auto host = authority.substr(
      host_start, port == std::string_view::npos ? std::string_view::npos : port - host_start);
  if (std::all_of(host.begin(), host.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(url);
  }
  if (host_names == nullptr) return fail("no host name encoder");
  const auto ascii = TRY(host_names->to_ascii(host));
  return std::string(url.substr(0, start + host_start)) + ascii +
         std::string(url.substr(start + host_start + host.size()));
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
  // file, never leaves; a host in another script leaves in the form that shows what it is.
  if (has_unsafe_character(url) || mailto_names_an_attachment(url)) {
    return fail(std::string(kOpenUrlRefused) + url);
  }
  const auto ascii = with_ascii_host(url, host_names_.get());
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
