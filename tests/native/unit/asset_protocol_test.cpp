// The application scheme: which asset a request path resolves to, the MIME type, the policy
// header of pages and the allow-origin header of every answer.

#include "framework/asset_protocol.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "framework/context.hpp"
#include "support/asset_fixture.hpp"

namespace tavlo {
namespace {

using testing::AssetFixture;
using ::testing::HasSubstr;
using ::testing::Not;

// Given to serve_asset as the application's origin in these tests and expected back, unchanged, as
// the Access-Control-Allow-Origin value.
constexpr std::string_view kOrigin = "tavlo://localhost";
constexpr std::string_view kPage = "<!doctype html><div id=root></div>";

// Built from the iterator pair, so the whole body is compared, zero bytes included.
std::string body_of(const framework::SchemeResponse& response) {
  return {response.body.begin(), response.body.end()};
}

// Walks the whole header list instead of stopping at the first hit, because a name sent twice must
// fail the test. Names are compared with exact case, and an absent header gives nullopt, which the
// callers tell apart from an empty value.
std::optional<std::string> header(const framework::SchemeResponse& response,
                                  std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [key, value] : response.headers) {
    if (key == name) {
      EXPECT_FALSE(found.has_value()) << "header " << name << " sent twice";
      found = value;
    }
  }
  return found;
}

// The order of the directives matters: the expected header texts below list them in this order.
// Only script-src is due to receive hashes, so default-src and worker-src show that the other
// directives come out as they went in.
framework::SecurityPolicy small_policy() {
  return {{{"default-src", {"'self'"}},
           {"script-src", {"'self'", "'unsafe-inline'", "blob:"}},
           {"worker-src", {"blob:"}}}};
}

// A view without a copy, so the text must outlive the span. The callers use it within a single
// call expression.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class ServeAssetTest : public ::testing::Test {
 protected:
  // Asks the fixture for its source at every request, after any corrupt() call the test has made.
  framework::SchemeResponse serve(std::string_view path) {
    return framework::serve_asset(fixture_.source(), small_policy(), path, kOrigin);
  }

  // Each record serves a path rule: /about.html and /docs/index.html are the two ways an
  // extensionless path can resolve, the name made of EF BF BD (U+FFFD) is where undecodable bytes
  // end up, and /%zz is stored with its percent sign. The second list holds the script hashes that
  // pages must name in script-src.
  AssetFixture fixture_{{{"/index.html", std::string(kPage)},
                         {"/assets/app-main.js", "export const main = 1;"},
                         {"/assets/app.css", "body{}"},
                         {"/about.html", "<!doctype html>about"},
                         {"/docs/index.html", "<!doctype html>docs"},
                         {"/caf\xC3\xA9.txt", "accented"},
                         {"/\xEF\xBF\xBD.txt", "replaced"},
                         {"/%zz", "literal percent"},
                         {"/tavlo-mark.svg", "<svg/>"}},
                        {"'sha256-AAA='", "'sha256-BBB='"}};
};

// A path is decoded before it is looked up, and one trailing slash or a missing leading slash does
// no harm. /about is answered by /about.html and /docs by /docs/index.html; what matches nothing
// gets /index.html.
TEST_F(ServeAssetTest, ResolvesRequestPathsWithTheSinglePageFallback) {
  struct Case {
    std::string_view path;
    std::string_view body;
  };
  // /%C3.txt holds a lead byte without its trail byte, which decodes to one U+FFFD and so hits the
  // same record as /%FF.txt. /%E2%82 also decodes to U+FFFD, but no record has that bare name, so
  // it falls back to the page, as does /assets/, which has no index page in the fixture.
  const std::vector<Case> cases{
      {"/", kPage},
      {"", kPage},
      {"/index.html", kPage},
      {"/index.html/", kPage},
      {"/assets/app-main.js", "export const main = 1;"},
      {"/assets/app-main.js/", "export const main = 1;"},
      {"/assets/app%2Dmain.js", "export const main = 1;"},
      {"/assets/app%2dmain.js", "export const main = 1;"},
      {"/%61ssets/app-main.js", "export const main = 1;"},
      {"assets/app-main.js", "export const main = 1;"},
      {"/about", "<!doctype html>about"},
      {"/docs", "<!doctype html>docs"},
      {"/docs/", "<!doctype html>docs"},
      {"/caf%C3%A9.txt", "accented"},
      // Bytes that are not UTF-8 become U+FFFD rather than failing the request.
      {"/%FF.txt", "replaced"},
      {"/%C3.txt", "replaced"},
      // An escape that is not one stays as written.
      {"/%zz", "literal percent"},
      {"/assets/missing-Zz9.js", kPage},
      {"/assets/", kPage},
      {"/%", kPage},
      {"/%E2%82", kPage},
      {"//", kPage},
  };
  for (const auto& [path, body] : cases) {
    const auto response = serve(path);
    // The fallback is an ordinary answer: a path that names no asset still gives 200, not 404, so
    // that the page's own routes can load.
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(body_of(response), body) << path;
  }
}

TEST_F(ServeAssetTest, OnlyPagesCarryThePolicyWithTheScriptHashes) {
  // The fixture's hashes are appended after the directive's own sources, in the order they were
  // given. The two other directives are unchanged.
  const std::string expected_policy =
      "default-src 'self'; script-src 'self' 'unsafe-inline' blob: 'sha256-AAA=' 'sha256-BBB='; "
      "worker-src blob:";
  // /assets/unknown.js belongs among the pages: it falls back to /index.html, so both the type and
  // the policy follow the asset that is served and not the extension that was asked for.
  for (const auto path : {"/", "/index.html", "/assets/unknown.js", "/about", "/docs/"}) {
    const auto response = serve(path);
    EXPECT_EQ(response.mime_type, "text/html") << path;
    EXPECT_EQ(header(response, "Content-Security-Policy"), expected_policy) << path;
  }
  // Comparing with nullopt demands that the header is absent; an empty value would fail.
  for (const auto path : {"/assets/app-main.js", "/assets/app.css", "/tavlo-mark.svg"}) {
    EXPECT_EQ(header(serve(path), "Content-Security-Policy"), std::nullopt) << path;
  }
}

TEST_F(ServeAssetTest, EveryAnswerAllowsTheApplicationOriginOnly) {
  // Damaging one asset puts an error answer into the list below, since the 500 must carry the
  // allow-origin header just like the successful answers.
  fixture_.corrupt("/assets/app.css");
  for (const auto path : {"/", "/assets/app-main.js", "/tavlo-mark.svg", "/assets/app.css"}) {
    EXPECT_EQ(header(serve(path), "Access-Control-Allow-Origin"), "tavlo://localhost") << path;
  }
}

TEST_F(ServeAssetTest, TypesComeFromTheServedAssetsExtension) {
  EXPECT_EQ(serve("/assets/app-main.js").mime_type, "text/javascript");
  EXPECT_EQ(serve("/assets/app.css").mime_type, "text/css");
  EXPECT_EQ(serve("/tavlo-mark.svg").mime_type, "image/svg+xml");
  // The request has no extension of its own; text/html comes from /about.html, the record it
  // resolves to.
  EXPECT_EQ(serve("/about").mime_type, "text/html");
  EXPECT_EQ(serve("/caf%C3%A9.txt").mime_type, "text/plain");
}

// A record that exists but cannot be decompressed is reported as such and not replaced by the
// entry page. The message names the resolved path, and the plain text answer carries no page
// policy.
TEST_F(ServeAssetTest, AnAssetThatDoesNotDecompressIsA500WithTheErrorText) {
  fixture_.corrupt("/assets/app-main.js");
  const auto response = serve("/assets/app-main.js");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.mime_type, "text/plain");
  EXPECT_EQ(body_of(response), "failed to decompress asset /assets/app-main.js");
  EXPECT_EQ(header(response, "Content-Security-Policy"), std::nullopt);
}

TEST(ServeAsset, ATableWithoutTheEntryPageAnswersUnknownPathsWith500) {
  // Without /index.html the last step of the fallback has nothing to serve. That is the one case
  // here where an unknown path is an error.
  const AssetFixture fixture(std::vector<testing::FixtureFile>{{"/assets/a.js", "1"}});
  const auto response =
      framework::serve_asset(fixture.source(), small_policy(), "/nothing", kOrigin);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.mime_type, "text/plain");
  // The error names /index.html, the last path tried, and not the requested /nothing.
  EXPECT_EQ(body_of(response), "asset not found: /index.html");
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "tavlo://localhost");
}

TEST(ServeAsset, NoncePlaceholdersGetFreshNoncesThatThePolicyNames) {
  // Two script placeholders and one style placeholder, so that nonces can be compared within a
  // page and between kinds. The second argument is the hash list of the whole table; the third
  // gives this page its own script and style hashes.
  const AssetFixture fixture({{"/index.html",
                               "<script nonce=\"__TAVLO_SCRIPT_NONCE__\">a()</script>"
                               "<script nonce=\"__TAVLO_SCRIPT_NONCE__\">b()</script>"
                               "<style nonce=\"__TAVLO_STYLE_NONCE__\">p{}</style>"}},
                             {"'sha256-GLOBAL='"},
                             {{"/index.html", {"'sha256-OWN='"}, {"'sha256-STYLE='"}}});
  // The policy has no script-src at all, and its style-src lacks 'self', so both directives have
  // to be completed. In the expected header each directive holds its nonces first, then the
  // table's hashes, then the page's own.
  const framework::SecurityPolicy policy{{{"style-src", {"'unsafe-inline'"}}}};
  // Collects the nonces of both rounds, three for each, for the comparison after the loop.
  std::vector<std::string> seen;
  for (int round = 0; round < 2; ++round) {
    const auto response = framework::serve_asset(fixture.source(), policy, "/", kOrigin);
    const auto body = body_of(response);
    // No placeholder of either kind may be left in the page that is sent.
    EXPECT_THAT(body, Not(HasSubstr("__TAVLO_")));
    std::vector<std::string> nonces;
    const std::string attribute = "nonce=\"";
    // Each step moves past the attribute's opening quote, reads up to the closing one and searches
    // on from there, so the nonces are collected in page order: script, script, style.
    for (auto at = body.find(attribute); at != std::string::npos; at = body.find(attribute, at)) {
      at += attribute.size();
      const auto end = body.find('"', at);
      nonces.push_back(body.substr(at, end - at));
      // The lambda takes unsigned char because std::isdigit is undefined for negative values.
      EXPECT_TRUE(std::all_of(nonces.back().begin(), nonces.back().end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
      })) << nonces.back();
    }
    // An assertion that stops the test, because the lines below index all three nonces.
    ASSERT_EQ(nonces.size(), 3U);
    // Each placeholder gets its own nonce, even when two of them belong to the same kind and page.
    EXPECT_NE(nonces[0], nonces[1]);
    // A style directive without 'self' gets it first; a missing script directive is created.
    EXPECT_EQ(header(response, "Content-Security-Policy"),
              "style-src 'self' 'unsafe-inline' 'nonce-" + nonces[2] +
                  "' 'sha256-STYLE='; script-src 'self' 'nonce-" + nonces[0] + "' 'nonce-" +
                  nonces[1] + "' 'sha256-GLOBAL=' 'sha256-OWN='");
    seen.insert(seen.end(), nonces.begin(), nonces.end());
  }
  // With three nonces in each round, index 0 is the first script's nonce in the first answer and
  // index 3 the same script's in the second.
  EXPECT_NE(seen[0], seen[3]) << "a nonce was reused across answers";
}

// 'self' is added only together with new sources. Here script-src receives a hash and gains 'self'
// in front of blob:, while style-src receives nothing and stays as it was.
TEST(PolicyWithSources, AddsSelfOnlyToDirectivesThatReceiveSources) {
  const framework::SecurityPolicy policy{
      {{"script-src", {"blob:"}}, {"style-src", {"https://fonts.googleapis.com"}}}};
  const std::vector<std::string> scripts{"'sha256-X='"};
  EXPECT_EQ(framework::policy_with_sources(policy, scripts, {}),
            "script-src 'self' blob: 'sha256-X='; style-src https://fonts.googleapis.com");
  // With no sources to add, script-src does not gain 'self' either, so the policy is only written
  // out.
  EXPECT_EQ(framework::policy_with_sources(policy, {}, {}),
            "script-src blob:; style-src https://fonts.googleapis.com");
  // A missing directive is created only when there are sources for it; an empty policy without
  // sources stays an empty string.
  EXPECT_EQ(framework::policy_with_sources({}, {}, {}), "");
}

// Escapes are turned into bytes first, and the resulting bytes are then read as UTF-8, so an
// accented letter may arrive escaped or raw with the same result.
TEST(PercentDecodeLossy, DecodesEscapesAndReplacesWhatIsNotUtf8) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // An escape needs two hex digits after the percent sign, so "100%" and "%4" stay as written. In
  // "%%41" the first sign is literal and %41 becomes A. A cut-off sequence becomes one U+FFFD:
  // "%E2%82x" gives one replacement and keeps the x, whereas C0 can never start a character, so
  // "%C0%AF" gives two.
  for (const auto& [in, out] : std::vector<Case>{
           {"/a%2Db", "/a-b"},
           {"%2d", "-"},
           {"%41%42", "AB"},
           {"100%", "100%"},
           {"%4", "%4"},
           {"%zz", "%zz"},
           {"%%41", "%A"},
           {"%C3%A9", "\xC3\xA9"},
           {"\xC3\xA9", "\xC3\xA9"},
           {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
           {"%FF", "\xEF\xBF\xBD"},
           {"%C3", "\xEF\xBF\xBD"},
           {"%E2%82x", "\xEF\xBF\xBDx"},
           // A surrogate's bytes: the lead alone is a maximal subpart, then each trail byte.
           {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
           {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(framework::percent_decode_lossy(in), out) << in;
  }
}

TEST(MimeTypeFor, UsesTheExtensionAndLooksAtTheContentOnlyWhereItSaysNothing) {
  struct Case {
    std::string_view path;
    std::string_view content;
    std::string_view mime;
  };
  // The length is passed because the data ends in two zero bytes, eight bytes of signature and two
  // more; without it the string would stop at the first zero.
  const std::string png("\x89PNG\r\n\x1A\n\0\0", 10);
  // Neither text nor a known signature. Under a .png name it shows that the extension wins over
  // the content, and under a name without extension it gives application/octet-stream.
  const std::string binary("\x01\x02\x03\xFE", 4);
  // The extension is read without regard to case and only from the last path segment, so the dot
  // in /v1.2/data does not count. With no extension or an unknown one the content decides, and
  // leading white space before the doctype is skipped.
  for (const auto& [path, content, mime] : std::vector<Case>{
           {"/index.html", "", "text/html"},
           {"/A.HTML", "", "text/html"},
           {"/assets/index-Ab.js", "", "text/javascript"},
           {"/assets/x.mjs", "", "text/javascript"},
           {"/assets/index.css", "", "text/css"},
           {"/tavlo-mark.svg", "", "image/svg+xml"},
           {"/assets/anchor-Ab.png", binary, "image/png"},
           {"/font.woff2", "", "font/woff2"},
           {"/app.wasm", "", "application/wasm"},
           {"/manifest.webmanifest", "", "application/manifest+json"},
           {"/LICENSE", "MIT License\n", "text/plain"},
           {"/image", png, "image/png"},
           {"/page", "\n  <!DOCTYPE html><html>", "text/html"},
           {"/drawing", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
           {"/v1.2/data", binary, "application/octet-stream"},
           {"/file.unknownext", "plain words", "text/plain"},
       }) {
    EXPECT_EQ(framework::mime_type_for(path, bytes_of(content)), mime) << path;
  }
}

// The real table and policy: the page's header names every script hash of the build.
TEST(GeneratedPage, ThePolicyHeaderHoldsEveryScriptHashOfTheBuildInScriptSrc) {
  // Holds the asset source and the configured policy that the requests below use, so it stays in
  // scope for the whole test.
  const auto context = build_generated_context(generated_asset_descriptor());
  const auto page =
      framework::serve_asset(context.assets, context.config.security_policy, "/", kOrigin);
  ASSERT_EQ(page.status, 200);
  const auto policy = header(page, "Content-Security-Policy");
  ASSERT_TRUE(policy.has_value());
  std::string script_src;
  // Splits the policy at "; ". The last directive has no separator, so min turns npos into the
  // remaining length and then keeps remove_prefix within it. For "a 1; b 2", end is 3 and 5
  // characters go; then end is 3 again, all 3 go and the loop ends.
  for (auto rest = std::string_view(*policy); !rest.empty();) {
    const auto end = std::min(rest.find("; "), rest.size());
    if (rest.substr(0, end).starts_with("script-src ")) script_src = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 2, rest.size()));
  }
  const auto hashes = context.assets.script_hashes();
  // An empty list would let the suffix check below pass without proving anything.
  ASSERT_FALSE(hashes.empty());
  // Rebuilds the end of the directive, each hash after one space and in the table's order. This
  // holds because the entry page has no inline hashes of its own, which would follow the table's.
  std::string expected_tail;
  for (const auto hash : hashes) expected_tail += " " + std::string(hash);
  EXPECT_TRUE(script_src.ends_with(expected_tail)) << script_src;
  EXPECT_TRUE(script_src.starts_with("script-src 'self' 'unsafe-inline'")) << script_src;
  // Nowhere else: no other directive receives them.
  std::size_t occurrences = 0;
  // Steps on by one character so that the same match is not found again. The count covers the
  // whole header; since script-src already holds each hash, an equal count leaves none for another
  // directive.
  for (auto at = policy->find("'sha256-"); at != std::string::npos;
       at = policy->find("'sha256-", at + 1)) {
    ++occurrences;
  }
  EXPECT_EQ(occurrences, hashes.size());

  // Requests the remaining records by their own paths; pages are skipped because they must have
  // the header.
  for (const auto& record : context.assets.descriptor().records) {
    if (record.path.ends_with(".html")) continue;
    const auto response = framework::serve_asset(context.assets, context.config.security_policy,
                                                 record.path, kOrigin);
    EXPECT_EQ(header(response, "Content-Security-Policy"), std::nullopt) << record.path;
  }
}

}  // namespace
}  // namespace tavlo
