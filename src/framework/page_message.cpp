/*
 * Tests a posted text for the bridge's secret by its first bytes alone, and separately parses a
 * whole body into key, arguments and secret.
 */
#include "framework/page_message.hpp"

#include <utility>

#include "framework/json_input.hpp"
#include "framework/page_bridge.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kSecretHead = R"({"secret":)";

}  // namespace

bool sent_by_bridge(std::string_view body, std::string_view page_secret) {
  if (page_secret.empty() || !body.starts_with(kSecretHead)) return false;
  body.remove_prefix(kSecretHead.size());
  // Comparing the secret in its quoted JSON form avoids parsing: a 64-digit secret takes 66 bytes,
  // and the comma must be at index 66.
  const auto quoted = Json(std::string(page_secret)).dump();
  if (body.size() <= quoted.size() || body[quoted.size()] != ',') return false;
  return page_secret_matches(quoted, body.substr(0, quoted.size()));
}

Result<MessageContent> decode_page_message(std::string_view body) {
  auto parsed = parse_json_input(body);
  if (!parsed || !parsed->is_object()) return fail(std::string(kMalformedMessageText));
  auto& message = parsed.value();
  const auto key = message.find("key");
  if (key == message.end() || !key->is_string()) return fail(std::string(kMalformedMessageText));
  // Missing "args" leave the empty object, but an explicit null replaces it. A secret that is not
  // a string counts as none.
  MessageContent content{key->get<std::string>(), Json::object(), {}};
  if (const auto secret = message.find("secret"); secret != message.end() && secret->is_string()) {
    content.secret = secret->get<std::string>();
  }
  if (const auto args = message.find("args"); args != message.end()) {
    content.args = std::move(*args);
  }
  return content;
}

}  // namespace tavlo::framework
