#pragma once

// The page-to-shell command channel: what a page posts, and the command call it decodes to. A
// page posts JSON text {"key": KEY, "args": ARGS}; anything else is refused with one text.

#include <optional>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kMalformedMessageText = "malformed command message";

// One message as the web view delivered it, not yet looked at.
struct PostedMessage {
  std::string window_label;         // the calling web view's, never taken from the page
  std::string page_url;             // the URL of the page the web view shows, as it reports it
  std::optional<std::string> body;  // the posted text; empty when the page posted no text
  std::string page_secret;          // the one the web view gave its top frame's bridge script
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

// Reads a posted body: JSON within the nesting limit, an object with a string "key". Refused with
// kMalformedMessageText otherwise.
[[nodiscard]] Result<MessageContent> decode_page_message(std::string_view body);

}  // namespace tavlo::framework
