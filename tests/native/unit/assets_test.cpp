// The embedded asset table: the perfect-hash lookup by exact path, decompression at every lookup,
// and the table the build generated from the web build.

#include "framework/assets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <string>
#include <vector>

#include "framework/context.hpp"
#include "framework/perfect_hash.hpp"
#include "support/asset_fixture.hpp"

namespace tavlo {
namespace {

using testing::AssetFixture;

// Copies the decompressed bytes into a string, so that a mismatch is printed as text.
std::string text_of(const framework::Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The hash the policy carries for a script: "'sha256-" + standard base64 + "'".
std::string policy_hash(const framework::Bytes& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Sets size to the digest's length, 32 bytes for SHA-256, which is then the input length of the
  // encoding.
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  // Room for the encoder's output: 32 bytes become 44 characters, and EVP_EncodeBlock also writes
  // a terminating zero. It returns the length without that zero, and the resize cuts the string to
  // it.
  std::string base64(64, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, size)));
  return "'sha256-" + base64 + "'";
}

// Paths shaped like the web build's: a page, hashed chunks and many profile images.
std::vector<std::string> build_like_paths(std::size_t count) {
  // The paths are distinct through the running index i; the second number only varies their shape
  // and may repeat. For i = 2 it is 15838 % 1000 = 838. The same count always gives the same list.
  std::vector<std::string> paths{"/index.html", "/tavlo-mark.svg"};
  for (std::size_t i = 0; paths.size() < count; ++i) {
    paths.push_back("/assets/art" + std::to_string(i) + "-Ab" + std::to_string(i * 7919 % 1000) +
                    "x_.png");
  }
  // Needed for a count of 1, where the two starting paths are already too many and the loop adds
  // nothing.
  paths.resize(count);
  return paths;
}

TEST(PerfectHash, PlacesEveryPathOnItsOwnSlotWithOneDisplacementPairPerFiveTexts) {
  // The small counts lie around the group size of five, and the larger ones test that a placement
  // is still found with many paths.
  for (const std::size_t count : {1U, 2U, 5U, 6U, 95U, 400U}) {
    const auto owned = build_like_paths(count);
    // These views point into owned, which has to live as long as they are used.
    const std::vector<std::string_view> paths(owned.begin(), owned.end());
    const auto table = framework::build_perfect_hash(paths);
    ASSERT_TRUE(table.has_value()) << count;
    // One pair for each started group of five: 5 paths need 1, 6 need 2, 95 need 19 and 400 need
    // 80.
    EXPECT_EQ(table->displacements.size(), (count + 4) / 5);
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // The lookup gets only the key, the displacements and the number of paths, and must arrive
      // at the slot the builder recorded for this path.
      const auto slot =
          framework::perfect_hash_slot({table->key, table->displacements}, paths[i], paths.size());
      ASSERT_TRUE(slot.has_value());
      EXPECT_EQ(*slot, table->slots[i]);
      slots.insert(*slot);
    }
    // A set drops duplicates, so its size equals the count only if no two paths share a slot.
    EXPECT_EQ(slots.size(), count) << "two paths share a slot";
  }
}

// Equal texts hash alike under any key, so they can never get separate slots. The builder has to
// report that with an empty result.
TEST(PerfectHash, RefusesAPathListedTwice) {
  const std::vector<std::string_view> paths{"/a.js", "/b.js", "/a.js"};
  EXPECT_FALSE(framework::build_perfect_hash(paths).has_value());
}

// The key and the placement depend on the texts alone, so building twice from the same list must
// give identical tables.
TEST(PerfectHash, IsTheSameForTheSameTexts) {
  const auto owned = build_like_paths(95);
  const std::vector<std::string_view> paths(owned.begin(), owned.end());
  const auto first = framework::build_perfect_hash(paths);
  const auto second = framework::build_perfect_hash(paths);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->key, second->key);
  EXPECT_EQ(first->slots, second->slots);
}

class AssetSourceTest : public ::testing::Test {
 protected:
  // The empty script is there to tell an asset without content from an asset that does not exist.
  AssetFixture fixture_{{{"/index.html", "<!doctype html><div id=root></div>"},
                         {"/assets/index-Ab1.js", "console.log(1)"},
                         {"/assets/empty.js", ""}}};
};

TEST_F(AssetSourceTest, FindsAnAssetOnlyByItsExactPath) {
  const auto assets = fixture_.source();
  struct Case {
    std::string_view key;
    bool found;
  };
  // There is no fallback at this level: "/", a trailing slash and a missing leading slash, all of
  // which the request path handling accepts, find nothing here. Case matters too.
  for (const auto& [key, found] : std::vector<Case>{{"/index.html", true},
                                                    {"/assets/index-Ab1.js", true},
                                                    {"/assets/empty.js", true},
                                                    {"index.html", false},
                                                    {"/INDEX.HTML", false},
                                                    {"/index.html/", false},
                                                    {"/index", false},
                                                    {"/", false},
                                                    {"", false}}) {
    EXPECT_EQ(assets.find(key) != nullptr, found) << key;
    const auto bytes = assets.get(key);
    // An unknown path is not a failure: get() succeeds and holds an empty optional. A failure is
    // kept for content that cannot be restored.
    ASSERT_TRUE(bytes.ok()) << key;
    EXPECT_EQ(bytes->has_value(), found) << key;
  }
}

TEST_F(AssetSourceTest, DecompressesTheContentAtEveryLookup) {
  const auto assets = fixture_.source();
  // Two rounds, because a lookup must not use up or change the stored stream.
  for (int i = 0; i < 2; ++i) {
    const auto bytes = assets.get("/assets/index-Ab1.js");
    ASSERT_TRUE(bytes.ok() && bytes->has_value());
    // The first star opens the result and the second the optional, hence the checks of both above.
    EXPECT_EQ(text_of(**bytes), "console.log(1)");
  }
  const auto empty = assets.get("/assets/empty.js");
  ASSERT_TRUE(empty.ok() && empty->has_value());
  EXPECT_TRUE((*empty)->empty());
}

TEST_F(AssetSourceTest, ADamagedStreamOrAWrongSizeIsAFailureNotShortContent) {
  fixture_.corrupt("/index.html");
  // The content is 14 bytes long, so a stated size of 5 must be refused although this record's
  // stream was not damaged. Both changes are made before source() is called.
  fixture_.misstate_size("/assets/index-Ab1.js", 5);
  const auto assets = fixture_.source();
  for (const auto key : {"/index.html", "/assets/index-Ab1.js"}) {
    const auto bytes = assets.get(key);
    ASSERT_FALSE(bytes.ok()) << key;
    // Both causes give the same message, told apart only by the path.
    EXPECT_EQ(bytes.error(), std::string("failed to decompress asset ") + key);
  }
}

// A default-constructed source has no records, and a lookup in it must end as not found instead of
// as an error.
TEST(AssetSource, AnEmptyTableFindsNothing) {
  const framework::AssetSource assets;
  EXPECT_EQ(assets.find("/index.html"), nullptr);
  const auto bytes = assets.get("/index.html");
  ASSERT_TRUE(bytes.ok());
  EXPECT_FALSE(bytes->has_value());
}

// The table the build made from dist/.
class GeneratedAssetsTest : public ::testing::Test {
 protected:
  framework::AssetSource assets_{generated_asset_descriptor()};
};

TEST_F(GeneratedAssetsTest, EveryRecordIsFoundByItsPathAndDecompressesToItsSize) {
  const auto& records = assets_.descriptor().records;
  ASSERT_FALSE(records.empty());
  EXPECT_NE(assets_.find("/index.html"), nullptr);
  for (const auto& record : records) {
    EXPECT_TRUE(record.path.starts_with('/')) << record.path;
    // Compares addresses: find() must return the record inside the table itself, not an equal one
    // elsewhere.
    EXPECT_EQ(assets_.find(record.path), &record) << record.path;
    // Decompresses the record directly, without the path lookup that was just checked.
    const auto bytes = framework::decompress(record);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes->size(), record.size) << record.path;
  }
}

// Works out the hashes independently, from the decompressed scripts through OpenSSL, and compares
// them with the list stored in the table.
TEST_F(GeneratedAssetsTest, ScriptHashesAreThoseOfEveryScriptInPathOrder) {
  std::vector<std::string_view> script_paths;
  for (const auto& record : assets_.descriptor().records) {
    if (record.path.ends_with(".js")) script_paths.push_back(record.path);
  }
  // The order of the records need not be that of their paths, so the paths are sorted before the
  // hashes are calculated.
  std::sort(script_paths.begin(), script_paths.end());
  ASSERT_FALSE(script_paths.empty());
  std::vector<std::string> expected;
  for (const auto path : script_paths) {
    const auto bytes = assets_.get(path);
    ASSERT_TRUE(bytes.ok() && bytes->has_value());
    expected.push_back(policy_hash(**bytes));
  }
  const auto hashes = assets_.script_hashes();
  // The comparison covers the order as well as the values.
  EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected);
}

// A page that is listed but has no inline code gives empty lists, while a path that is not listed
// gives a null pointer, so callers have to check for null first.
TEST_F(GeneratedAssetsTest, ThePageTableHoldsTheEntryPageWithNoInlineHashes) {
  const auto* page = assets_.page_hashes("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->scripts.empty());
  EXPECT_TRUE(page->styles.empty());
  EXPECT_EQ(assets_.page_hashes("/assets/missing.html"), nullptr);
}

}  // namespace
}  // namespace tavlo
