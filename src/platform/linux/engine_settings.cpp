#include "platform/linux/engine_settings.hpp"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/linux/rendering_choice.hpp"

namespace tavlo::platform {

// Engine workaround. With no GPU (no usable DRM render node: Xvfb, a virtual machine without 3D)
// WebKitGTK's compositing mode renders through Mesa's software GL, which costs about 150 MiB of
// the process tree and a second of first paint for nothing a single page needs. Render without
// it there; where a GPU exists the engine's default stays. Remove once the engine itself skips
// compositing when its GL is software.
std::optional<WebKitHardwareAccelerationPolicy> choose_rendering_policy() {
  std::vector<DeviceNode> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    nodes.push_back(
        {entry.path().filename().string(), access(entry.path().c_str(), R_OK | W_OK) == 0});
  }
  if (choose_rendering(nodes) == Rendering::EngineDefault) return std::nullopt;
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

void configure_web_context(WebKitWebContext* context) {
  // The engine's memory-pressure defaults stay: a tighter limit checked every few seconds gave back
  // nothing measurable of an idle window and doubled its idle CPU.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

void apply_rendering_policy(WebKitSettings* settings,
                            std::optional<WebKitHardwareAccelerationPolicy> policy) {
  if (policy) webkit_settings_set_hardware_acceleration_policy(settings, *policy);
}

}  // namespace tavlo::platform
