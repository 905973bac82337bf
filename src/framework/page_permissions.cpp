/*
 * Grants the listed permission kinds to the application's own pages and denies the rest.
 */
#include "framework/page_permissions.hpp"

#include "framework/page_origin.hpp"

namespace tavlo::framework {

PermissionAnswer decide_permission(const PermissionRequest& request) {
  if (!is_app_page(request.page_url)) return PermissionAnswer::Deny;
  switch (request.kind) {
    case PermissionKind::UserMedia:
    case PermissionKind::DeviceInfo:
    case PermissionKind::Notifications:
      return PermissionAnswer::Allow;
    // Leaves the switch for the final Deny, as would an unlisted value.
    case PermissionKind::Other:
      break;
  }
  return PermissionAnswer::Deny;
}

}  // namespace tavlo::framework
