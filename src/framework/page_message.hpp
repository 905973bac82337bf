#pragma once

// The page-to-shell command channel: what a page posts, and the command call it decodes to. A
// page posts JSON text {"key": KEY, "args": ARGS}; anything else is refused with one text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kMalformedMessageText = "malformed command message";

// The longest body a page may post. The longest the shell serves is an HTTP fetch carrying a
// request body at its limit (16 MiB, posted in base64: about 22.4 MB); everything else the web
// client sends stays far below (a store value at most 1 MiB, a session 16 KiB).
inline constexpr std::size_t kMaxPageMessageBytes = 32 * 1024 * 1024;
inline constexpr std::string_view kMessageTooLargeText = "command message too large";

// One message as the web view delivered it, not yet looked at.
struct PostedMessage {
  std::string window_label;         // the calling web view's, never taken from the page
  std::string page_url;             // the URL of the page the web view shows, as it reports it
  std::optional<std::string> body;  // the posted text; empty when the page posted no text
  std::string page_secret;          // the one the web view gave its top frame's bridge script
  // The page posted a text whose UTF-8 form is longer than kMaxPageMessageBytes; the platform
  // did not copy it.
  bool oversized = false;
};

// A command call from a page.
struct PageMessage {
  std::string window_label;
  std::string page_url;
  std::string key;
  Json args;
};

// What a posted body asks for.
struct MessageContent {
  std::string key;
  Json args;           // an object unless the page sent something else; {} when it sent none
  std::string secret;  // empty when the sender gave none
};

// The refusal of a message from anything but the application's own top frame.
inline constexpr std::string_view kForeignSenderText = "not allowed from this sender";

// Whether `body` begins as the top frame's bridge begins every message, with the web view's
// secret: {"secret":SECRET, ... Checked before anything else of the body is read, so a frame
// without the secret costs a comparison of a few bytes, whatever it posts. An empty
// `page_secret` admits nothing.
[[nodiscard]] bool sent_by_bridge(std::string_view body, std::string_view page_secret);

// Reads a posted body: JSON within the nesting limit, an object with a string "key". Refused with
// kMalformedMessageText otherwise.
[[nodiscard]] Result<MessageContent> decode_page_message(std::string_view body);

}  // namespace tavlo::framework
