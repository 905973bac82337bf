/*
 * Checks how a session secret travels between UTF-8 text and the UTF-16 bytes kept in a credential
 * store. `session_entry` ties a store to a target name, and the entry's write, read and remove
 * then go through that store. The tests look from both sides: through the entry, and directly at
 * the fake store, where they plant raw bytes, set a failure or count calls. Parameterised suites
 * cover the size limit, malformed stored bytes and store failures, and the tests at the end take
 * the helper functions on their own.
 */
#include "lib/vault.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_credential_store.hpp"
#include "support/test_identifier.hpp"

namespace tavlo {
namespace {

using testing::FakeCredentialStore;

// Spelled out in full instead of being built from the identifier, so a change in how targets are
// named fails here. Such a change would leave sessions stored under the old name out of reach.
constexpr std::string_view kTarget = "primary-session.uz.tavlo.desktop";
// The 2560 counts bytes, at two per UTF-16 code unit, so the longest secret that fits is 1,280
// units.
constexpr std::string_view kTooLongText =
    "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";

// Puts the low byte first by shifting, so the result does not depend on the host's byte order. The
// unit 0xD83D becomes 3D D8. No terminator is added.
std::vector<std::uint8_t> utf16le(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

// U+1F600, four UTF-8 bytes and two UTF-16 code units.
const std::string kAstral = "\xF0\x9F\x98\x80";

// Repeats a whole string, which multi-byte characters need; the fill constructor of std::string
// repeats a single byte.
std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(text);
  return out;
}

class VaultTest : public ::testing::Test {
 protected:
  // Builds a new entry on each call, so whatever a later read returns has come through the store
  // and not from state left in an entry object.
  SessionEntry entry() { return session_entry(store, testing::kTestIdentifier).value(); }

  FakeCredentialStore store;
};

TEST_F(VaultTest, WritesAGenericCredentialNamedAfterTheIdentifier) {
  ASSERT_TRUE(entry().write("{\"accessToken\":\"a\"}").ok());
  const auto* stored = store.find(std::string(kTarget));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->attributes.user_name, "primary-session");
  EXPECT_EQ(stored->attributes.service, testing::kTestIdentifier);
  EXPECT_EQ(stored->attributes.target_alias, "");
  EXPECT_FALSE(stored->attributes.comment.empty());
  EXPECT_EQ(stored->secret, utf16le(u"{\"accessToken\":\"a\"}"));
}

TEST_F(VaultTest, StoresTheSecretAsUtf16WithoutTerminator) {
  ASSERT_TRUE(entry().write("S\xC3\xB6z " + kAstral).ok());  // "Söz 😀"
  // Compared as raw bytes, since reading back could hide an error that write and read share. The
  // text is six units, or 12 bytes: the o with diaeresis is F6 00 and the emoji is the pair 3D D8
  // 00 DE. A terminator would add two more bytes.
  EXPECT_EQ(store.find(std::string(kTarget))->secret, utf16le(u"S\u00F6z \U0001F600"));
}

TEST_F(VaultTest, RoundTripsTextThroughTheStore) {
  // The NUL is added as its own one-character string because a literal holding it would be cut
  // there. The mark after it shows that neither direction stops at a NUL.
  const std::string text =
      "Salom, \xD0\xBC\xD0\xB8\xD1\x80 " + kAstral + std::string(1, '\0') + "!";
  ASSERT_TRUE(entry().write(text).ok());
  EXPECT_EQ(entry().read().value(), text);
}

TEST_F(VaultTest, ReadWhenNothingStoredIsEmptyNotAFailure) {
  auto read = entry().read();
  ASSERT_TRUE(read.ok());
  // The result is a success holding an empty optional, which callers can tell apart from both a
  // failure and an empty secret.
  EXPECT_EQ(read.value(), std::nullopt);
}

TEST_F(VaultTest, RemoveReportsWhetherAnythingWasStored) {
  ASSERT_TRUE(entry().write("x").ok());
  EXPECT_EQ(entry().remove().value(), Removal::kDeleted);
  EXPECT_EQ(entry().remove().value(), Removal::kNothingStored);
  EXPECT_EQ(entry().read().value(), std::nullopt);
}

// `name` becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores. `stored` tells whether the write should be accepted.
struct LimitCase {
  const char* name;
  std::string text;
  bool stored;
};

class VaultSecretLimit : public VaultTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(VaultSecretLimit, CountsUtf16CodeUnitsAndKeepsThePreviousEntryWhenRefused) {
  // An earlier entry is needed so that a refused write can be seen to leave it as it was.
  ASSERT_TRUE(entry().write("previous").ok());
  auto written = entry().write(GetParam().text);
  if (GetParam().stored) {
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(entry().read().value(), GetParam().text);
  } else {
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), kTooLongText);
    EXPECT_EQ(entry().read().value(), "previous");
  }
}

// The limit is inclusive: 1,280 units fit and 1,281 do not. An astral character takes two units,
// so 640 of them fill the limit exactly and one more letter breaks it. A thousand make 2,000 units
// and are refused, though a count of characters would let them in.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaultSecretLimit,
    ::testing::Values(LimitCase{"ascii_1280_units", std::string(1280, 'a'), true},
                      LimitCase{"ascii_1281_units", std::string(1281, 'a'), false},
                      // Two bytes in UTF-8 but one code unit each: 2,560 bytes, still stored.
                      LimitCase{"two_byte_1280_units", repeat("\xC3\xB6", 1280), true},
                      LimitCase{"astral_640_chars", repeat(kAstral, 640), true},
                      LimitCase{"astral_1000_chars", repeat(kAstral, 1000), false},
                      LimitCase{"astral_640_plus_one_ascii", repeat(kAstral, 640) + "a", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VaultTest, RefusedSecretNeverReachesTheStore) {
  ASSERT_FALSE(entry().write(std::string(1281, 'a')).ok());
  // Stricter than finding the old entry intact: the length is checked before the store is called
  // at all.
  EXPECT_EQ(store.writes, 0);
}

struct EncodingCase {
  const char* name;
  std::vector<std::uint8_t> stored;
};

class VaultBadEncoding : public VaultTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(VaultBadEncoding, StoredSecretThatIsNotUtf16IsRefused) {
  // The bytes are planted directly, because `write` encodes its text and could not produce them.
  store.put_raw(std::string(kTarget), GetParam().stored);
  auto read = entry().read();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Data is not UTF-8 encoded");
}

// Units are little-endian, so 3D D8 is the high surrogate D83D and 00 DE the low surrogate DE00. A
// high one must be followed by a low one, and a low one cannot stand first. Three bytes leave half
// a unit over.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaultBadEncoding,
    ::testing::Values(EncodingCase{"odd_byte_count", {'a', 0, 'b'}},
                      EncodingCase{"lone_high_surrogate_at_end", {'a', 0, 0x3D, 0xD8}},
                      EncodingCase{"high_surrogate_then_letter", {0x3D, 0xD8, 'a', 0}},
                      EncodingCase{"lone_low_surrogate", {0x00, 0xDE, 'a', 0}},
                      EncodingCase{"two_high_surrogates", {0x3D, 0xD8, 0x3D, 0xD8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VaultTest, EmptyStoredSecretReadsAsEmptyText) {
  // An entry of zero bytes exists and decodes to no characters, so it must not read like a missing
  // entry.
  store.put_raw(std::string(kTarget), {});
  EXPECT_EQ(entry().read().value(), "");
}

struct StoreFailureCase {
  const char* name;
  CredentialError error;
  std::string text;
};

class VaultStoreFailure : public VaultTest,
                          public ::testing::WithParamInterface<StoreFailureCase> {};

TEST_P(VaultStoreFailure, EveryOperationShowsTheStoresDisplayText) {
  // The failure stays set for all three calls. Nothing has been stored, yet read and remove must
  // report the failure and not an absent entry.
  store.failure = GetParam().error;
  EXPECT_EQ(entry().read().error(), GetParam().text);
  EXPECT_EQ(entry().write("x").error(), GetParam().text);
  EXPECT_EQ(entry().remove().error(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VaultStoreFailure,
    ::testing::Values(
        StoreFailureCase{"no_access", CredentialError::no_storage_access("collection is locked"),
                         "Couldn't access platform secure storage: collection is locked"},
        StoreFailureCase{"platform", CredentialError::platform_failure("Windows error code 1312"),
                         "Platform secure storage failure: Windows error code 1312"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fault: a locked keyring read like a corrupt entry, so the client deleted the session and
// sent the user back to pairing. Locked or unreachable must read as "try again later" with the
// entry untouched; only a stored secret that is not text reads as corrupt.
TEST_F(VaultTest, LockedKeyringReadsAsUnavailableNotAsACorruptEntry) {
  // With `failure` empty the store answers normally and the stored bytes alone decide the outcome.
  struct Case {
    const char* name;
    std::optional<CredentialError> failure;
    std::vector<std::uint8_t> stored;
    std::string_view text_begins;
  };
  const Case cases[] = {
      {"locked", CredentialError::no_storage_access("the collection holding it is locked"),
       utf16le(u"s"), kNoStorageAccessPrefix},
      {"prompt_dismissed", CredentialError::no_storage_access("Operation was cancelled"),
       utf16le(u"s"), kNoStorageAccessPrefix},
      {"no_answer", CredentialError::no_storage_access("Timeout was reached"), utf16le(u"s"),
       kNoStorageAccessPrefix},
      {"refused", CredentialError::platform_failure("the item vanished"), utf16le(u"s"),
       kPlatformFailurePrefix},
      {"corrupt", std::nullopt, {'s', 0, 't'}, kBadEncodingText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the last row this runs while the previous row's failure is still set, so `put_raw` has to
    // work regardless of it. The next line then clears the failure.
    store.put_raw(std::string(kTarget), c.stored);
    store.failure = c.failure;
    const auto read = entry().read();
    ASSERT_FALSE(read.ok());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(read.error().rfind(c.text_begins, 0), 0u) << read.error();
    // Only a corrupt entry carries the corrupt text.
    EXPECT_EQ(read.error() == kBadEncodingText, c.failure == std::nullopt) << read.error();
    // The counter is not reset between rows, so it shows that no read so far has removed anything.
    EXPECT_EQ(store.removes, 0);
    EXPECT_EQ(store.find(std::string(kTarget))->secret, c.stored);
  }
}

TEST(VaultDisplayText, CoversEveryFailureKind) {
  EXPECT_EQ(display_text(CredentialError::no_entry()), "No matching entry found in secure storage");
  EXPECT_EQ(display_text(CredentialError::bad_encoding()), "Data is not UTF-8 encoded");
  // The number in the text is the limit passed in, not the length of the value that was refused.
  EXPECT_EQ(display_text(CredentialError::too_long("user", 513)),
            "Attribute 'user' is longer than platform limit of 513 chars");
  EXPECT_EQ(display_text(CredentialError::invalid("target", "cannot be empty")),
            "Attribute target is invalid: cannot be empty");
}

TEST(VaultAttributes, TargetOverItsLimitIsRefusedBeforeAnyStoreCall) {
  FakeCredentialStore store;
  // "primary-session." is 16 bytes, so this identifier makes a 32,768-byte target.
  const std::string identifier(32767 - 16 + 1, 'x');
  auto entry = session_entry(store, identifier);
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error(), "Attribute 'target' is longer than platform limit of 32767 chars");
  // 32,751 bytes plus the 16 of the prefix make 32,767, exactly the limit, which is accepted.
  EXPECT_TRUE(session_entry(store, std::string(32767 - 16, 'x')).ok());
  EXPECT_EQ(store.reads + store.writes + store.removes, 0);
}

TEST(VaultEncoding, InvalidUtf8IsRefusedRatherThanAltered) {
  // In order: an overlong form, a surrogate, a value past U+10FFFF, a sequence cut short and a
  // lone continuation byte. Both functions must refuse them, so that the length check and the
  // encoding agree on what counts as text.
  for (std::string_view bad :
       {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
    EXPECT_FALSE(utf16_length(bad).has_value()) << ::testing::PrintToString(bad);
    EXPECT_FALSE(encode_utf16le(bad).ok());
  }
}

TEST(VaultSecretBytes, WipeZeroesTheBuffer) {
  SecretBytes secret;
  secret.reserve(4);
  for (std::uint8_t byte : {1, 2, 3, 4}) secret.push_back(byte);
  // Taken after the last push, when the buffer no longer grows, and before the wipe, which sets
  // the size to 0.
  const std::uint8_t* data = secret.bytes().data();
  secret.wipe();
  EXPECT_EQ(secret.size(), 0u);
  // The storage is kept after a wipe, so its old bytes can be inspected.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data[i], 0) << i;
}

}  // namespace
}  // namespace tavlo
