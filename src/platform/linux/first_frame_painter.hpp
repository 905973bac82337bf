#pragma once

// Draws the application's first frame beneath a web view. Until the web process delivers its
// first picture the web view draws nothing of its own, so the window would show a bare colour for
// the second or more the engine takes to start; the page's first paint covers this frame.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <vector>

#include "framework/first_frame.hpp"
#include "framework/rgba_image.hpp"

namespace tavlo::platform {

// `image` holds the frame's image at the scales the build drew it (empty: none). The frame is
// drawn until the web view's first draw after its page has loaded, then dropped.
void paint_first_frame_beneath(WebKitWebView* view, const framework::FirstFrame& frame,
                               std::vector<framework::AssetRaster> image);

}  // namespace tavlo::platform
