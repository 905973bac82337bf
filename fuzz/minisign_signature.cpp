// Minisign signatures as a release record carries them (the signature file's text, or that text
// in base64), checked against a fixed key and message; and the same bytes read as a public key,
// the configuration's form of the updater's key.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "framework/minisign.hpp"
#include "fuzz_app.hpp"

namespace {

// The key and message the corpus's good signatures were made with.
constexpr std::string_view kPublicKey = "RWTMpLznNGxQ5MMw3Iy1EkaTCye+NF1U2Xb9S5z63NVvA+eKCqiBl5te";
constexpr std::string_view kMessage = "Tavlo update archive\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tavlo::fuzz::text_of(data, size);
  (void)tavlo::framework::parse_minisign_public_key(text);

  const auto signature = tavlo::framework::parse_minisign_signature(text);
  if (!signature) return 0;
  static const auto key = tavlo::framework::parse_minisign_public_key(kPublicKey);
  if (!key) tavlo::fuzz::broken("the fixed key does not parse");
  const std::span message(reinterpret_cast<const std::uint8_t*>(kMessage.data()), kMessage.size());
  (void)tavlo::framework::verify_minisign(*key, *signature, message);
  // The same check fed in pieces, as a download is.
  if (auto verifier = tavlo::framework::MinisignVerifier::create(*key, *signature)) {
    (void)verifier->update(message.first(3));
    (void)verifier->update(message.subspan(3));
    (void)verifier->finish();
  }
  return 0;
}
