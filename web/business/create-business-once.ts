// A business takes no key: after an unknown outcome the viewer's businesses are read for it before
// it is sent again, so pressing again never makes a second one.
import { CreationAttempts } from '../service/create-once';
import { createBusiness, listMyBusinesses, type NewBusiness } from '../service/endpoints';
import type { Business, ManagedBusiness } from '../service/types';

const BUSINESS_CREATIONS = new CreationAttempts<Business>({
  // The viewer's businesses come whole, on one page.
  read: async () => ({ items: await listMyBusinesses(), next: null }),
  markOf: (business) => ({ id: business.id, at: business.createdAt }),
});

/** Makes the business once, however often it is asked for; gives the business that was made. */
export function createBusinessOnce(business: NewBusiness): Promise<Business | ManagedBusiness> {
  const name = business.name.trim();
  return BUSINESS_CREATIONS.create({
    content: business,
    matches: (made) =>
      made.viewer.isOwner && made.name === name && made.category.id === business.categoryId,
    send: () => createBusiness(business),
  });
}
