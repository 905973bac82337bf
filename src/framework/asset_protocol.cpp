/*
 * Turns a request path into a complete response. The path is decoded and resolved to an asset
 * record, the record is decompressed, and its type is taken from the path or the bytes. Content
 * other than HTML goes out unchanged, while a page first has its nonce markers filled and then
 * gets a policy header built from those nonces and the stored hashes. A failure on the way becomes
 * a plain-text error response, and the allow-origin header is added last in both cases.
 */
#include "framework/asset_protocol.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "framework/utf8.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kFallbackKey = "/index.html";
constexpr std::string_view kHtmlType = "text/html";
constexpr std::string_view kErrorType = "text/plain";
constexpr std::string_view kUnknownType = "application/octet-stream";
constexpr int kErrorStatus = 500;
constexpr std::string_view kSelfSource = "'self'";
constexpr std::string_view kScriptDirective = "script-src";
constexpr std::string_view kStyleDirective = "style-src";
// How far into a text asset the sniffer looks for an SVG root after an XML declaration.
constexpr std::size_t kSniffWindow = 1024;

struct ExtensionType {
  std::string_view extension;
  std::string_view mime;
};

// Extensions are compared in lower case.
constexpr ExtensionType kExtensionTypes[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"cjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/vnd.microsoft.icon"},
    {"bmp", "image/bmp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain"},
    {"xml", "application/xml"},
    {"pdf", "application/pdf"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
};

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view mime;
};

// The first match wins. Bytes that start with NUL need the explicit length: built from a plain
// literal the view would be empty, and an empty signature matches whatever content reaches its
// offset.
constexpr Signature kSignatures[] = {
    {0, std::string_view("\x89PNG\r\n\x1A\n", 8), "image/png"},
    {0, "\xFF\xD8\xFF", "image/jpeg"},
    {0, "GIF87a", "image/gif"},
    {0, "GIF89a", "image/gif"},
    {8, "WEBP", "image/webp"},
    {0, "%PDF-", "application/pdf"},
    {0, std::string_view("\0asm", 4), "application/wasm"},
    {0, "wOFF", "font/woff"},
    {0, "wOF2", "font/woff2"},
    {0, "OggS", "audio/ogg"},
    {0, "ID3", "audio/mpeg"},
    {0, "\x1A\x45\xDF\xA3", "video/webm"},
    {4, "ftyp", "video/mp4"},
};

bool is_hex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a digit that is_hex accepted; 'F' becomes 'f' - 'a' + 10 = 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Tries the binary signatures first, then markup, then plain text. The views returned point to
// literals, so they stay valid after the content is gone.
std::string_view sniff(std::span<const std::uint8_t> content) {
  const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
  for (const auto& signature : kSignatures) {
    if (bytes.size() >= signature.offset + signature.bytes.size() &&
        bytes.substr(signature.offset, signature.bytes.size()) == signature.bytes) {
      return signature.mime;
    }
  }
  auto text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto start = text.find_first_not_of(" \t\r\n\f");
  // Blank content gives an empty head: substr at text.size() is valid, while npos would throw.
  const auto head =
      lower(text.substr(start == std::string_view::npos ? text.size() : start, kSniffWindow));
  if (head.starts_with("<!doctype html") || head.starts_with("<html")) return kHtmlType;
  if (head.starts_with("<svg")) return "image/svg+xml";
  if (head.starts_with("<?xml")) {
    return head.find("<svg") != std::string::npos ? "image/svg+xml" : "application/xml";
  }
  // utf8_lossy changes whatever is not UTF-8, so equality means the bytes are valid. Control
  // characters other than tab, newline, return and form feed still rule out text; empty content
  // counts as text.
  const bool readable =
      utf8_lossy(bytes) == bytes && std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
      });
  return readable ? "text/plain" : kUnknownType;
}

// Draws 64 random bits and writes them as decimal, at most 20 digits, so the nonce needs no
// escaping in the page or in the policy.
Result<std::string> fresh_nonce() {
  std::uint64_t value = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof(value)) != 1) {
    return fail("failed to generate a nonce for the page");
  }
  return std::to_string(value);
}

// Replaces every `placeholder` in `page` with its own fresh nonce; returns the policy sources.
Result<std::vector<std::string>> fill_nonces(std::string& page, std::string_view placeholder) {
  std::vector<std::string> sources;
  for (auto at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, at)) {
    const auto nonce = TRY(fresh_nonce());
    page.replace(at, placeholder.size(), nonce);
    // The replacement changes the page's length, so the search resumes right after the nonce just
    // written.
    at += nonce.size();
    sources.push_back("'nonce-" + nonce + "'");
  }
  return sources;
}

void add_sources(std::vector<PolicyDirective>& directives, std::string_view name,
                 std::span<const std::string> sources) {
  // With nothing to add the policy stays as configured and no directive is created. Otherwise,
  // adding 'nonce-5' to a directive that lists data: gives 'self' data: 'nonce-5'.
  if (sources.empty()) return;
  auto found = std::find_if(directives.begin(), directives.end(),
                            [&](const PolicyDirective& d) { return d.name == name; });
  if (found == directives.end()) {
    directives.push_back({std::string(name), {}});
    // push_back may have moved the storage, so the iterator is taken anew.
    found = std::prev(directives.end());
  }
  auto& list = found->sources;
  if (std::find(list.begin(), list.end(), kSelfSource) == list.end()) {
    list.insert(list.begin(), std::string(kSelfSource));
  }
  list.insert(list.end(), sources.begin(), sources.end());
}

// Steps 1 to 3 of resolution: the first asset among the path, the path as a page, the path as a
// directory with its page, and finally the application's entry page.
const AssetRecord* resolve(const AssetSource& assets, std::string_view request_path) {
  // For "/about/" the keys tried are "/about", "/about.html", "/about/index.html" and
  // "/index.html". A request for "/" leaves an empty path, which becomes the index page at once.
  auto path = request_path;
  if (path.ends_with('/')) path.remove_suffix(1);
  auto decoded = percent_decode_lossy(path);
  std::string rest;
  if (decoded.empty()) {
    rest = kIndexPage;
  } else {
    rest = decoded.starts_with('/') ? decoded.substr(1) : std::move(decoded);
  }
  const std::string candidates[] = {"/" + rest, "/" + rest + ".html", "/" + rest + "/index.html",
                                    std::string(kFallbackKey)};
  for (const auto& key : candidates) {
    if (const auto* record = assets.find(key)) return record;
  }
  return nullptr;
}

Result<SchemeResponse> answer(const AssetSource& assets, const SecurityPolicy& policy,
                              std::string_view request_path) {
  const auto* record = resolve(assets, request_path);
  if (record == nullptr) return fail("asset not found: " + std::string(kFallbackKey));
  auto content = TRY(decompress(*record));
  SchemeResponse response;
  // Typed by the record's path, not the request's: when "/about" falls back to "/index.html", the
  // latter decides.
  response.mime_type = mime_type_for(record->path, content);
  if (response.mime_type != kHtmlType) {
    response.body = std::move(content);
    return response;
  }

  std::string page(content.begin(), content.end());
  // Both markers are filled before the policy is built, as the header has to name the very nonces
  // the page now carries.
  auto script_sources = TRY(fill_nonces(page, kScriptNoncePlaceholder));
  auto style_sources = TRY(fill_nonces(page, kStyleNoncePlaceholder));
  // The hashes of script assets go into every page's policy, those of inline code only into the
  // policy of the page they belong to.
  for (const auto hash : assets.script_hashes()) script_sources.emplace_back(hash);
  if (const auto* own = assets.page_hashes(record->path)) {
    for (const auto hash : own->scripts) script_sources.emplace_back(hash);
    for (const auto hash : own->styles) style_sources.emplace_back(hash);
  }
  const auto header = policy_with_sources(policy, script_sources, style_sources);
  if (!header.empty()) response.headers.emplace_back(kPolicyHeader, header);
  response.body.assign(page.begin(), page.end());
  return response;
}

}  // namespace

// Escapes are turned into bytes first and checked as UTF-8 together, since one character may span
// several: "%C3%A9" is a single letter. It is one pass, so "%2541" gives "%41" and is not decoded
// again.
std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return utf8_lossy(bytes);
}

std::string mime_type_for(std::string_view path, std::span<const std::uint8_t> content) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  const auto name = path.substr(path.rfind('/') + 1);
  // Only the part after the last dot counts ("app.min.js" is "js"); an unlisted or empty extension
  // falls through to the content.
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    const auto extension = lower(name.substr(dot + 1));
    for (const auto& entry : kExtensionTypes) {
      if (entry.extension == extension) return std::string(entry.mime);
    }
  }
  return std::string(sniff(content));
}

std::string policy_with_sources(const SecurityPolicy& policy,
                                std::span<const std::string> script_sources,
                                std::span<const std::string> style_sources) {
  // Works on a copy, so the nonces of one response do not reach the configured policy or the next
  // response.
  SecurityPolicy extended = policy;
  add_sources(extended.directives, kScriptDirective, script_sources);
  add_sources(extended.directives, kStyleDirective, style_sources);
  return policy_text(extended);
}

SchemeResponse serve_asset(const AssetSource& assets, const SecurityPolicy& policy,
                           std::string_view request_path, std::string_view origin) {
  auto built = answer(assets, policy, request_path);
  SchemeResponse response;
  if (built) {
    response = std::move(built.value());
  } else {
    response.status = kErrorStatus;
    response.mime_type = kErrorType;
    response.body.assign(built.error().begin(), built.error().end());
  }
  response.headers.emplace_back(kAllowOriginHeader, std::string(origin));
  return response;
}

}  // namespace tavlo::framework
