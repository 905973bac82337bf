#pragma once

// What a page may ask the web view for beyond commands: the camera and microphone (calls), the
// list of media devices, and notifications. The platform asks; this decides.

#include <string>

namespace tavlo::framework {

enum class PermissionKind { UserMedia, DeviceInfo, Notifications, Other };
enum class PermissionAnswer { Allow, Deny };

struct PermissionRequest {
  std::string window_label;
  std::string page_url;  // the URL of the asking page, as the web view reports it
  PermissionKind kind = PermissionKind::Other;
};

// Only the application's own pages get the camera, microphone, device list and notifications;
// everything else is denied.
[[nodiscard]] PermissionAnswer decide_permission(const PermissionRequest& request);

}  // namespace tavlo::framework
