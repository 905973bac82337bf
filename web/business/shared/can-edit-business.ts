// Who may edit a business: its owner and its administrators.
import type { Business } from '../../service/types';

export const ADMIN_STAFF_ROLE = 'ADMIN';

/** The owner and the business's administrators may edit it. */
export function canEditBusiness(business: Pick<Business, 'viewer'>): boolean {
  return business.viewer.isOwner || business.viewer.staffRole === ADMIN_STAFF_ROLE;
}
