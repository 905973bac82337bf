#pragma once

// The start-up screen as every window shows it before its page paints: the same look as the
// page's own first frame (web/index.html with web/shell/startup/startup.css and the colour
// tokens of web/styles/tokens.css), so the page's first paint replaces it without a jump.

#include "framework/first_frame.hpp"

namespace tavlo {

[[nodiscard]] framework::FirstFrame startup_first_frame();

}  // namespace tavlo
