// The URL opener: only URLs the main window's scope admits reach the system, and a program to open
// them with only when the scope names it.

#include "framework/opener.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_system_opener.hpp"

namespace tavlo {
namespace {

using framework::CommandScope;
using framework::Json;
using framework::Reply;
using framework::Responder;
using testing::FakeSystemOpener;

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    builder.plugin(std::make_unique<framework::OpenerPlugin>(
        framework::LinkInterception::On, system_, framework::create_default_host_name_encoder()));
    auto app = builder.build(build_generated_context(generated_asset_descriptor()));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  // As the page sends it, through the grants of the calling window.
  Reply open(Json args, std::string window = "main") {
    std::optional<Reply> reply;
    app_->dispatch({std::move(window), std::string(framework::kAppOrigin), "plugin:opener|open_url",
                    std::move(args)},
                   Responder([&](Reply r) { reply = std::move(r); }));
    if (!reply) return fail("no answer");
    return *reply;
  }

  // Straight to the plugin with a scope of the test's own.
  Reply open_with_scope(CommandScope scope, Json args) {
    std::optional<Reply> reply;
    framework::Invocation invocation{"open_url", std::move(args), "main",
                                     Responder([&](Reply r) { reply = std::move(r); }),
                                     std::move(scope)};
    EXPECT_TRUE(app_->plugin<framework::OpenerPlugin>()->handle(*app_, invocation));
    if (!reply) return fail("no answer");
    return *reply;
  }

  struct Handed {
    std::string given;
    std::string handed;
  };

  // Each URL opens, and the system is handed the form beside it.
  void expect_handed(const std::vector<Handed>& cases) {
    for (const auto& [given, handed] : cases) {
      system_->opened.clear();
      const auto reply = open({{"url", given}});
      EXPECT_TRUE(reply.ok()) << given << ": " << (reply.ok() ? "" : reply.error());
      EXPECT_EQ(system_->opened.size(), 1U) << given;
      if (!system_->opened.empty()) {
        EXPECT_EQ(system_->opened.front().first, handed) << given;
      }
    }
    system_->opened.clear();
  }

  // Each URL is refused with the scope's text, and the system is handed nothing.
  void expect_refused(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
      const auto reply = open({{"url", url}});
      EXPECT_FALSE(reply.ok()) << url << " was handed over as "
                               << (system_->opened.empty() ? "" : system_->opened.back().first);
      if (!reply.ok()) {
        EXPECT_EQ(reply.error(), "Not allowed to open url " + url);
      }
      system_->opened.clear();
    }
  }

  std::shared_ptr<FakeSystemOpener> system_ = std::make_shared<FakeSystemOpener>();
  std::unique_ptr<framework::App> app_;
};

TEST_F(OpenerTest, MainWindowOpensWebMailAndPhoneUrls) {
  const std::vector<std::string> urls = {
      "https://tavlo.uz/yordam", "http://example.com/a?b=c#d", "mailto:yordam@tavlo.uz",
      "tel:+998901234567",       "https://Tavlo.uz/Case",      "https://storage.tavlo.uz/f.pdf",
  };
  for (const auto& url : urls) {
    const auto reply = open({{"url", url}});
    ASSERT_TRUE(reply.ok()) << url << ": " << reply.error();
    EXPECT_EQ(reply.value(), nullptr);
  }
  ASSERT_EQ(system_->opened.size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(system_->opened[i].first, urls[i]);
    EXPECT_EQ(system_->opened[i].second, std::nullopt);
  }
}

TEST_F(OpenerTest, OtherSchemesAreRefusedWithTheScopeText) {
  for (const auto* url :
       {"file:///etc/passwd", "javascript:alert(1)", "tavlo://localhost/index.html",
        "ftp://example.com/x", "data:text/html,<b>x</b>", "smb://host/share", "https:no-slashes",
        "", "/relative/path"}) {
    const auto reply = open({{"url", url}});
    ASSERT_FALSE(reply.ok()) << url;
    EXPECT_EQ(reply.error(), std::string("Not allowed to open url ") + url);
  }
  EXPECT_TRUE(system_->opened.empty());
}

// "https://x\nfile:///etc/passwd" reached the system's handler, which may read it as two URLs; a
// mail link with attach= made the mail program attach a local file.
TEST_F(OpenerTest, UrlsWithControlCharactersOrSpacesAndMailLinksThatAttachAreRefused) {
  using namespace std::string_literals;
  const std::string refused[] = {
      "https://x\nfile:///etc/passwd",
      "https://x\rfile:///etc/passwd",
      "https://example.com/a b",
      "https://example.com/\t",
      " https://example.com",
      "https://example.com/\x7f",
      "https://example.com/\0file:///etc/passwd"s,
      "http://example.com/\x1b[31m",
      "tel:+998 90 123 45 67",
      "mailto:a@b.uz\n",
      "mailto:a@b.uz?attach=/etc/passwd",
      "mailto:a@b.uz?subject=x&attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa",
      "mailto:a@b.uz?ATTACH=/etc/passwd",
      "MAILTO:a@b.uz?Attachment=file:///etc/passwd",
      "mailto:?attach=/etc/passwd",
      "mailto:a@b.uz?%61ttach=/etc/passwd",
      "mailto:a@b.uz?%41TTACHMENT=/etc/passwd",
      "mailto:a@b.uz%3Fattach=/etc/passwd",
      "mailto:a@b.uz?body=x%26attach%3D%2Fetc%2Fpasswd",
      "mailto:a@b.uz?subject=x%0D%0Aattach=/etc/passwd",
      "mailto:a@b.uz?%2561ttach=/etc/passwd",
      "mailto:a@b.uz?%252561ttach=/etc/passwd",
      "mailto:a@b.uz?attach",
      "mailto:a@b.uz?attachments=/etc/passwd",
      // Encoded more deeply than any mail program decodes: refused rather than guessed at.
      "mailto:a@b.uz?x=%2525252525252525252525252525252525252541",
      // C1 controls, Unicode line breaks and spaces, and the invisible and bidirectional
      // formatting characters reached the system's handler as raw bytes.
      "https://x.example/\u0085x",
      "https://x.example/\u0080",
      "https://x.example/\u009f",
      "https://x.example/\u00a0",
      "https://x.example/\u2028file:///etc/passwd",
      "https://x.example/\u2029",
      "https://x.example/\u200e",
      "https://x.example/\u200f",
      "https://x.example/\u200b",
      "https://x.example/cod\u202eexe.pdf",
      "https://x.example/\u202a",
      "https://x.example/\u202c",
      "https://x.example/\u2066",
      "https://x.example/\u2069",
      "https://x.example/\u061c",
      "https://x.example/\u2060",
      "https://x.example/\ufeff",
      "https://x.example/\u3000",
      "https://x.example/\U000e0041",
      // Default-ignorable code points a hand list missed, and the blank that no property names:
      // a combining grapheme joiner, variation selectors, a musical formatting character, Hangul
      // and Braille blanks, a tag, and formatting characters that are not default-ignorable.
      "https://x.example/a\u034fb",
      "https://x.example/\ufe0f",
      "https://x.example/\U0001d173",
      "https://x.example/\u180b",
      "https://x.example/\u2800",
      "https://x.example/\uffa0",
      "https://x.example/\U000e0001",
      "https://x.example/\U000e01ef",
      "https://x.example/\u17b4",
      "https://x.example/\u0600",
      "https://x.example/\U0001bca0",
      "https://x\u200d.example/",
      "tel:+998901234567\u202e",
      "mailto:a@b.uz?subject=\u2067x",
      // Not UTF-8 at all: a lone continuation byte, C1 as one Latin-1 byte, a cut-off sequence.
      "https://x.example/\x80",
      "https://x.example/\x85x",
      "https://x.example/\xe2\x80",
  };
  for (const auto& url : refused) {
    const auto reply = open({{"url", url}});
    ASSERT_FALSE(reply.ok()) << url;
    EXPECT_EQ(reply.error(), "Not allowed to open url " + url);
  }
  EXPECT_TRUE(system_->opened.empty());

  // Mail links that only mention an attachment, and encoded texts, still open.
  const std::string opened[] = {
      "mailto:attach@tavlo.uz",
      "mailto:a@b.uz?subject=Attachment&body=see%20the%20attachment",
      "mailto:a@b.uz?body=line%0D%0Anext",
      "mailto:a@b.uz?cc=attach@tavlo.uz",
      "https://example.com/?attach=/etc/passwd",
      "https://example.com/a%20b%0A",
      "tel:+998901234567",
      // Letters of any script are no control; encoded controls are the handler's to read.
      "https://uz.wikipedia.org/wiki/O\u02bbzbekiston",
      "https://example.com/\u0441\u0430\u043b\u043e\u043c",
      "https://example.com/%E2%80%AE",
  };
  for (const auto& url : opened) {
    const auto reply = open({{"url", url}});
    EXPECT_TRUE(reply.ok()) << url << ": " << (reply.ok() ? "" : reply.error());
  }
  EXPECT_EQ(system_->opened.size(), std::size(opened));
}

// A host in another script reached the system's handler as it stood ("аpple.com" with a Cyrillic
// "а"); the engine itself follows such a link by its ASCII name.
TEST_F(OpenerTest, AHostInAnotherScriptLeavesInItsAsciiForm) {
  struct Case {
    std::string given;
    std::string handed;
  };
  const std::vector<Case> cases = {
      {"https://\u0430pple.com/", "https://xn--pple-43d.com/"},
      {"https://user@\u043f\u0440\u0438\u043c\u0435\u0440.uz:8443/\u0439?q=\u0439#\u0439",
       "https://user@xn--e1afmkfd.uz:8443/\u0439?q=\u0439#\u0439"},
      {"http://Stra\u00dfe.DE", "http://xn--strae-oqa.de"},
      {"https://example.com/\u0441\u0430\u043b\u043e\u043c",
       "https://example.com/\u0441\u0430\u043b\u043e\u043c"},
      {"mailto:\u0439@example.com", "mailto:\u0439@example.com"},
  };
  for (const auto& [given, handed] : cases) {
    system_->opened.clear();
    const auto reply = open({{"url", given}});
    ASSERT_TRUE(reply.ok()) << given << ": " << reply.error();
    ASSERT_EQ(system_->opened.size(), 1U) << given;
    EXPECT_EQ(system_->opened.front().first, handed) << given;
  }
  // A host with no ASCII form is refused, and so is any such host without an encoder.
  system_->opened.clear();
  const std::string no_form = "https://\u2603-\u2318.com/";
  const auto reply = open({{"url", no_form}});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Not allowed to open url " + no_form);
  EXPECT_FALSE(framework::with_ascii_host("https://\u0430pple.com/", nullptr).ok());
  EXPECT_EQ(framework::with_ascii_host("https://apple.com/\u0430", nullptr).value(),
            "https://apple.com/\u0430");
  EXPECT_TRUE(system_->opened.empty());
}

// "https://exa%E2%80%AEmple.com/" and "https://%D0%B0pple.com/" reached the handler as given, which
// decodes the host and shows the hidden character or the look-alike; user parts, ports and mail
// recipients were not looked at at all.
TEST_F(OpenerTest, EncodedHostsUserPartsPortsAndRecipientsAreCheckedAsTheHandlerShowsThem) {
  const std::string refused[] = {
      "https://exa%E2%80%AEmple.com/",
      "https://example.com%0A/",
      "https://%E2%80%8Bexample.com/",
      "https://%25D0%25B0pple.com/",
      "https://good.example%2F.evil.example/",
      "https://tavlo.uz%40evil.example/",
      "https://ex%ample.com/",
      "https://%80.example/",
      "https://%E2%98%83-%E2%8C%98.com/",
      "https://tavlo.uz%E2%80%AE@example.com/",
      "https://a%0Ab@example.com/",
      "https://%E2%80%8B@example.com/",
      "https://example.com:%38%30/",
      "https://example.com:80a/",
      "https://example.com:65536/",
      "https://example.com:\u0668\u0660/",
      "mailto:a@exa%E2%80%AEmple.com",
      "mailto:yordam%E2%80%AE@tavlo.uz",
      "mailto:a@b.uz,c@%E2%80%8Bd.uz",
      "mailto:?to=a@exa%E2%80%AEmple.com",
      "mailto:a@b.uz?CC=c@d%E2%80%AE.uz",
      "mailto:a@b.uz?bcc=c@d.uz%0Ae@f.uz",
      "mailto:a%40%D0%B0pple.com",
      "mailto:a@b.uz%2Cc@%D0%B0pple.com",
      "mailto:c@\u0430pple.com%2Ca@b.uz",
      "mailto:a@\u2603-\u2318.com",
  };
  for (const auto& url : refused) {
    const auto reply = open({{"url", url}});
    ASSERT_FALSE(reply.ok()) << url;
    EXPECT_EQ(reply.error(), "Not allowed to open url " + url);
  }
  EXPECT_TRUE(system_->opened.empty());

  struct Case {
    std::string given;
    std::string handed;
  };
  const std::vector<Case> opened = {
      {"https://%D0%B0pple.com/", "https://xn--pple-43d.com/"},
      {"https://%65xample.com/a%20b", "https://example.com/a%20b"},
      {"https://user:p%40ss@example.com:8443/", "https://user:p%40ss@example.com:8443/"},
      {"https://[::1]:8080/x", "https://[::1]:8080/x"},
      {"https://example.com:/", "https://example.com/"},
      {"mailto:a@\u0430pple.com", "mailto:a@xn--pple-43d.com"},
      {"mailto:a@%D0%B0pple.com", "mailto:a@xn--pple-43d.com"},
      {"mailto:a@b.uz,c@\u043f\u0440\u0438\u043c\u0435\u0440.uz?cc=d@\u0430pple.com&subject=\u0439",
       "mailto:a@b.uz,c@xn--e1afmkfd.uz?cc=d@xn--pple-43d.com&subject=\u0439"},
  };
  for (const auto& [given, handed] : opened) {
    system_->opened.clear();
    const auto reply = open({{"url", given}});
    ASSERT_TRUE(reply.ok()) << given << ": " << reply.error();
    ASSERT_EQ(system_->opened.size(), 1U) << given;
    EXPECT_EQ(system_->opened.front().first, handed) << given;
  }
}

// "HTTPS:///аpple.com/" (a Cyrillic "а") reached the handler as given: the host was looked for only
// after the first "://", while a browser skips any run of "/" and "\\" after "http:" or "https:"
// and opens xn--pple-43d.com. The handler now gets the form whose host is the one checked.
TEST_F(OpenerTest, AWebUrlLeavesWithTheHostABrowserReadsInItsAsciiForm) {
  expect_handed({
      {"HTTPS:///\u0430pple.com/", "https://xn--pple-43d.com/"},
      {"https:////\u0430pple.com/x", "https://xn--pple-43d.com/x"},
      {"https://\\\u0430pple.com/", "https://xn--pple-43d.com/"},
      {"https:///%D0%B0pple.com/", "https://xn--pple-43d.com/"},
      {"https://\\%D0%B0pple.com/", "https://xn--pple-43d.com/"},
      {"http:\\\\\u0430pple.com", "http://xn--pple-43d.com"},
      {"HtTpS://user@\u043f\u0440\u0438\u043c\u0435\u0440.uz:8443\\x?q#f",
       "https://user@xn--e1afmkfd.uz:8443/x?q#f"},
      // A "\\" ends the authority: what follows it is path, for the handler too.
      {"https://example.com\\@\u0430pple.com/", "https://example.com/@\u0430pple.com/"},
      {"HTTPS:///example.com/", "https://example.com/"},
      {"HTTPS://Tavlo.uz/Case", "https://Tavlo.uz/Case"},
  });
  // No host where a browser looks for one, or a host a browser reads against the page's address.
  expect_refused({"https:\u0430pple.com/", "https:/\u0430pple.com/", "http:\\\u0430pple.com",
                  "https:///", "https://\\\\?x", "http:", "https://?q"});

  // A denied host written with other slashes or letter case is the same host.
  const CommandScope scope{{{{"url", "https://*"}}}, {{{"url", "https://blocked.example/**"}}}};
  for (const auto* url : {"https:///blocked.example/x", "HTTPS://blocked.example/x",
                          "https:\\\\blocked.example/x", "https://\\blocked.example/x"}) {
    EXPECT_FALSE(open_with_scope(scope, {{"url", url}}).ok()) << url;
  }
  EXPECT_TRUE(system_->opened.empty());
}

// "mailto:a@аpple.com;b@c.uz" reached the handler with the Cyrillic domain: recipients were split
// only at ",", only to/cc/bcc were looked at, and an address's domain was what followed its last
// "@". A mail program splits at ";" too, reads every address header, decodes before it splits and
// takes "Name<a@b>" as an address.
TEST_F(OpenerTest, EveryAddressAMailProgramReadsIsCheckedOrTheLinkIsRefused) {
  expect_refused({
      "mailto:a@%D0%B0pple.com%3Bb@c.uz",
      "mailto:a@\u0430pple.com%3Fcc=b@c.uz",
      "mailto:?to=a@\u0430pple.com%26cc=b@c.uz",
      "mailto:a@\u0430pple.com%40good.com",
      "mailto:a@\u0430pple.com<b@c.uz>",
      "mailto:a@b.uz<c@\u0430pple.com>",
      "mailto:a@b.uz%3Cc@%D0%B0pple.com%3E",
      "mailto:a@b.uz?subject=x%26cc=c@\u0430pple.com",
      "mailto:a@b.uz?body=x%3Fbcc=c@%D0%B0pple.com",
      "mailto:a@b.uz?subject=x%2526reply-to=c@%25D0%25B0pple.com",
      "mailto:a@b.uz?cc=c@d.uz%3Be@\u0430pple.com",
      "mailto:a@\u0430pple.com#x",
  });
  expect_handed({
      {"mailto:a@\u0430pple.com;b@c.uz", "mailto:a@xn--pple-43d.com;b@c.uz"},
      {"mailto:b@c.uz;a@%D0%B0pple.com", "mailto:b@c.uz;a@xn--pple-43d.com"},
      {"mailto:a@b.uz?reply-to=c@\u0430pple.com", "mailto:a@b.uz?reply-to=c@xn--pple-43d.com"},
      {"mailto:?from=c@%D0%B0pple.com", "mailto:?from=c@xn--pple-43d.com"},
      {"mailto:a@b.uz?Reply-To=c@b.uz;d@\u0430pple.com&subject=\u0439",
       "mailto:a@b.uz?Reply-To=c@b.uz;d@xn--pple-43d.com&subject=\u0439"},
      {"mailto:a@b.uz?sender=c@\u0430pple.com", "mailto:a@b.uz?sender=c@xn--pple-43d.com"},
  });
}

// "tel:+998%E2%80%AE901112233" reached the dialler, which shows the number reordered; the user part
// of "https://apple.com%2F@example.com/" is shown decoded as "https://apple.com/@example.com/".
TEST_F(OpenerTest, PhoneNumbersAndUserPartsHideNothingOnceDecoded) {
  expect_refused({
      "tel:+998%E2%80%AE901112233",
      "tel:+998%E2%80%8B901112233",
      "tel:+998%0A901112233",
      "tel:+998%25E2%2580%25AE901112233",
      "https://apple.com%2F@example.com/",
      "https://apple.com%3F@example.com/",
      "https://apple.com%23@example.com/",
      "https://apple.com%5C@example.com/",
      "https://user:p%2Fss@example.com/",
      "https://\u0430pple.com@example.com/",
      "https://%D0%B0pple.com@example.com/",
  });
}

// What opened before opens as before, in the same form.
TEST_F(OpenerTest, OrdinaryLinksLeaveAsBefore) {
  expect_handed({
      {"https://tavlo.uz/yordam?q=1&r=2#bo%27lim", "https://tavlo.uz/yordam?q=1&r=2#bo%27lim"},
      {"http://example.com:8080/a/b?c=d#e", "http://example.com:8080/a/b?c=d#e"},
      {"https://user:secret@example.com/", "https://user:secret@example.com/"},
      {"https://user:p%40ss@example.com:8443/", "https://user:p%40ss@example.com:8443/"},
      {"https://[::1]:8080/x", "https://[::1]:8080/x"},
      {"http://[2001:db8::1]/", "http://[2001:db8::1]/"},
      {"https://192.0.2.1/", "https://192.0.2.1/"},
      {"https://example.com/a\\b", "https://example.com/a\\b"},
      {"https://example.com?q", "https://example.com?q"},
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.uz/", "https://xn--e1afmkfd.uz/"},
      {"https://xn--e1afmkfd.uz/", "https://xn--e1afmkfd.uz/"},
      {"mailto:a@b.uz?subject=Salom&body=Matn%20bu&cc=c@d.uz",
       "mailto:a@b.uz?subject=Salom&body=Matn%20bu&cc=c@d.uz"},
      {"mailto:a@b.uz,c@d.uz?bcc=e@f.uz", "mailto:a@b.uz,c@d.uz?bcc=e@f.uz"},
      {"mailto:a%40b.uz", "mailto:a%40b.uz"},
      {"mailto:a%40b.uz%2Cc%40d.uz", "mailto:a%40b.uz%2Cc%40d.uz"},
      {"mailto:a@b.uz?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E",
       "mailto:a@b.uz?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E"},
      {"mailto:a@b.uz?subject=Savol%3F&body=Tom%20%26%20Jerry",
       "mailto:a@b.uz?subject=Savol%3F&body=Tom%20%26%20Jerry"},
      {"mailto:a@b.uz?body=Yozing:%20c@\u043f\u0440\u0438\u043c\u0435\u0440.uz",
       "mailto:a@b.uz?body=Yozing:%20c@\u043f\u0440\u0438\u043c\u0435\u0440.uz"},
      {"mailto:?subject=x", "mailto:?subject=x"},
      {"mailto:a@b.uz?html-body=%3Cb%3ESalom%3C/b%3E&x-note=bir%20ikki",
       "mailto:a@b.uz?html-body=%3Cb%3ESalom%3C/b%3E&x-note=bir%20ikki"},
      {"tel:+998901234567", "tel:+998901234567"},
      {"tel:+998-90-123-45-67", "tel:+998-90-123-45-67"},
      {"tel:+998%2090%20123%2045%2067", "tel:+998%2090%20123%2045%2067"},
  });
}

// The forms below were handed over in another form than the one checked: libidn2's mapping
// turned fullwidth and small-form separators ("＠", "／", "？", "，") into real ones after the
// checks; a decoded phone number held letters that reorder its digits; a recipient hid after an
// encoded line break; hosts written as numbers went out as written and were matched against the
// scope in that spelling; and a host's forbidden characters passed when not encoded.
TEST_F(OpenerTest, WhatLeavesIsTheFormThatWasChecked) {
  expect_refused({
      // Separators that the host name mapping makes of letters, written or encoded.
      "https://good.com\uff20evil.com/",
      "https://good.com\ufe6bevil.com/",
      "https://evil.com\uff0fgood.com/",
      "https://evil.com\uff1fgood.com/",
      "https://evil.com\uff03good.com/",
      "https://evil.com\uff1a8080/",
      "https://a\uff1db.com/",
      "https://a\uff06b.com/",
      "https://good.com\u2100evil.com/",
      "https://%EF%BC%A0evil.com/",
      "https://evil.com%EF%BC%8Fgood.com/",
      "https://u@good.com\uff20evil.com/",
      "mailto:a@x.com\uff1fattach\uff1d\uff0fetc\uff0fpasswd",
      "mailto:a@x.com\uff1fbcc\uff1devil\uff20x.com",
      "mailto:a@b.uz\uff0cevil\uff20x.com",
      "mailto:a@b.uz\ufe50evil\uff20x.com",
      "mailto:a@b.uz\uff1bevil\uff20x.com",
      "mailto:a@b.uz?cc=c@d.uz\uff0cevil\uff20x.com",
      "mailto:a@x.com%EF%BC%9Fattach%EF%BC%9D%EF%BC%8Fetc%EF%BC%8Fpasswd",
      "mailto:a@x.com%EF%BC%9Fbcc%EF%BC%9Devil%EF%BC%A0x.com",
      "mailto:a@b.uz%EF%BC%8Cevil%EF%BC%A0x.com",
      // Phone numbers a dialler shows reordered or as other digits, and a place in another script.
      "tel:+998\u05d0901\u05d0112233",
      "tel:+998%D7%90901%D7%90112233",
      "tel:+\u0669\u0669\u0668\u0669\u0660\u0661",
      "tel:+1;phone-context=\u0430pple.com",
      "tel:+1;phone-context=%D0%B0pple.com",
      // Recipients after a line break that only decoding brings out, or after an encoded "&".
      "mailto:a@b.uz?body=x%0D%0Acc:%20x@\u0430pple.com",
      "mailto:a@b.uz?body=x%0D%0Acc:%20x@evil.com",
      "mailto:a@b.uz?body=x%0ABcc:x@evil.com",
      "mailto:a@b.uz?body=x%26bcc=x@evil.com",
      // Characters no host holds, written as they are or encoded alike; no numbers of an address.
      "https://a<b.com/",
      "https://a^b.com/",
      "https://a|b.com/",
      "https://[evil.com]/",
      "https://1.2.3.4.5/",
      "https://256.0.0.1/",
      "https://a%3Cb.com/",
      "https://a%5Eb.com/",
      "https://a%7Cb.com/",
      "https://%5Bevil.com%5D/",
      "https://1.2.3.4.%35/",
      "https://%32%35%36.0.0.1/",
      "https://example.09/",
      "https://[1::2::3]/",
      "https://[::1%25eth0]/",
      "https://example.com:65536/",
  });
  expect_handed({
      // Hosts written as numbers leave as a browser writes them.
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://2130706433/", "https://127.0.0.1/"},
      {"https://127.1/", "https://127.0.0.1/"},
      {"https://0177.0.0.1/", "https://127.0.0.1/"},
      {"https://%30x7f.1/x", "https://127.0.0.1/x"},
      {"http://\uff11\uff12\uff17\uff0e\uff10\uff0e\uff10\uff0e\uff11/", "http://127.0.0.1/"},
      {"https://[0:0::1]/", "https://[::1]/"},
      {"http://[0:0::1]:8080/x", "http://[::1]:8080/x"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
      {"https://[::ffff:192.0.2.1]/", "https://[::ffff:c000:201]/"},
      // Harmless links that were refused: a port with leading zeros, a mail body with "://".
      {"https://example.com:000080/", "https://example.com:80/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"http://example.com:80/", "http://example.com/"},
      {"mailto:a@b.uz?body=https://tavlo.uz/yordam", "mailto:a@b.uz?body=https://tavlo.uz/yordam"},
      {"mailto:?body=Havola:%20https://user@tavlo.uz:x/",
       "mailto:?body=Havola:%20https://user@tavlo.uz:x/"},
      // What keeps working: letters the mapping folds stay the host a browser opens.
      {"https://\uff54avlo.uz/", "https://tavlo.uz/"},
      {"https://tavlo\u3002uz/", "https://tavlo.uz/"},
      {"https://good.com\uff0eevil.com/", "https://good.com.evil.com/"},
      {"mailto:a@b.uz?body=Salom%0D%0AKo'rishguncha",
       "mailto:a@b.uz?body=Salom%0D%0AKo'rishguncha"},
      {"tel:+998%2090%20123-45-67;ext=12", "tel:+998%2090%20123-45-67;ext=12"},
      {"tel:*100#", "tel:*100#"},
  });
  // The scope sees the address in its one form: another spelling of a denied one is denied.
  const CommandScope scope{{{{"url", "https://*"}}}, {{{"url", "https://127.0.0.1/**"}}}};
  for (const auto* url : {"https://0x7f.1/x", "https://2130706433/x", "https://127.0.0.1:443/x",
                          "https://127.0.0.1:/x", "https://0177.0.0.1:000443/x"}) {
    EXPECT_FALSE(open_with_scope(scope, {{"url", url}}).ok()) << url;
  }
  EXPECT_TRUE(system_->opened.empty());
}

// A host name encoder that maps the compatibility separators as libidn2 does without the STD3
// rules: the opener's own reading of what it hands over still refuses what they become.
class MappingHostNameEncoder final : public framework::HostNameEncoder {
 public:
  Result<std::string> to_ascii(std::string_view host) const override {
    static const std::vector<std::pair<std::string, std::string>> kMapped = {
        {"\uff20", "@"}, {"\ufe6b", "@"}, {"\uff0f", "/"}, {"\uff1f", "?"},
        {"\uff03", "#"}, {"\uff1a", ":"}, {"\uff1d", "="}, {"\uff06", "&"},
        {"\uff1b", ";"}, {"\uff0c", ","}, {"\ufe50", ","}, {"\u2100", "a/c"}};
    std::string out(host);
    for (const auto& [from, to] : kMapped) {
      for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at)) {
        out.replace(at, from.size(), to);
      }
    }
    return out;
  }
};

TEST(OpenerMappingTest, SeparatorsAMappingBringsInAreRefusedWhateverTheEncoder) {
  const MappingHostNameEncoder mapping;
  for (const auto* url :
       {"https://good.com\uff20evil.com/", "https://evil.com\uff0fgood.com/",
        "https://%EF%BC%A0evil.com/", "https://good.com\u2100evil.com/",
        "mailto:a@x.com\uff1fattach\uff1d\uff0fetc\uff0fpasswd",
        "mailto:a@x.com\uff1fbcc\uff1devil\uff20x.com", "mailto:a@b.uz\uff0cevil\uff20x.com",
        "mailto:a@b.uz%EF%BC%8Cevil%EF%BC%A0x.com"}) {
    const auto handed = framework::url_to_hand_over(url, &mapping);
    EXPECT_FALSE(handed.ok()) << url << " was handed over as " << handed.value();
  }
}

TEST_F(OpenerTest, CallWindowsMayNotOpenUrls) {
  const auto reply = open({{"url", "https://tavlo.uz"}}, "person-call");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_TRUE(system_->opened.empty());
}

TEST_F(OpenerTest, AProgramToOpenWithNeedsTheScopesPermission) {
  // The main window's scope names no program, so none may be chosen by the page.
  const auto refused = open({{"url", "https://tavlo.uz"}, {"with", "firefox"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Not allowed to open url https://tavlo.uz");

  const CommandScope scope{{{{"url", "https://*"}, {"app", "firefox"}}}, {}};
  EXPECT_TRUE(open_with_scope(scope, {{"url", "https://tavlo.uz"}, {"with", "firefox"}}).ok());
  EXPECT_FALSE(open_with_scope(scope, {{"url", "https://tavlo.uz"}, {"with", "sh"}}).ok());
  const CommandScope any{{{{"url", "https://*"}, {"app", true}}}, {}};
  EXPECT_TRUE(open_with_scope(any, {{"url", "https://tavlo.uz"}, {"with", "chromium"}}).ok());
  EXPECT_EQ(system_->opened.back(),
            (std::pair<std::string, std::optional<std::string>>{"https://tavlo.uz", "chromium"}));
}

TEST_F(OpenerTest, ADeniedPatternWinsOverAnAllowedOne) {
  const CommandScope scope{{{{"url", "https://*"}}}, {{{"url", "https://blocked.example/**"}}}};
  EXPECT_TRUE(open_with_scope(scope, {{"url", "https://ok.example/x"}}).ok());
  const auto refused = open_with_scope(scope, {{"url", "https://blocked.example/x"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Not allowed to open url https://blocked.example/x");
}

TEST_F(OpenerTest, BadArgumentsAndSystemFailuresReachThePage) {
  const auto missing = open(Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), ::testing::HasSubstr("invalid args `url` for command `open_url`"));
  const auto mistyped = open({{"url", 42}});
  ASSERT_FALSE(mistyped.ok());
  EXPECT_THAT(mistyped.error(), ::testing::HasSubstr("invalid args `url` for command `open_url`"));

  system_->failure = "no handler for mailto";
  const auto failed = open({{"url", "mailto:a@b.uz"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no handler for mailto");
}

}  // namespace
}  // namespace tavlo
