#pragma once

// Whether the web engine may composite with the GPU: only where this user can open a GPU's render
// node. Without one (Xvfb, a virtual machine without 3D, no permission on the node) Mesa renders
// in software, and compositing then costs memory and first-paint time for nothing a single page
// needs. Pure over the device nodes' names and access, so the rule is tested without a GPU.

#include <span>
#include <string>
#include <string_view>

namespace tavlo::platform {

enum class Rendering { EngineDefault, WithoutCompositing };

struct DeviceNode {
  std::string name;     // in /dev/dri: "card0", "renderD128", ...
  bool usable = false;  // this user may read and write it
};

[[nodiscard]] inline Rendering choose_rendering(std::span<const DeviceNode> dri_nodes) {
  constexpr std::string_view kRenderNodePrefix = "renderD";
  for (const auto& node : dri_nodes) {
    if (node.usable && node.name.starts_with(kRenderNodePrefix)) return Rendering::EngineDefault;
  }
  return Rendering::WithoutCompositing;
}

}  // namespace tavlo::platform
