// A business's services and staff take no key and carry no creation time: after an unknown
// outcome the business is read again, and a record it did not hold before the first attempt is
// the one that landed.
import { CreationAttempts } from '../../service/create-once';
import {
  createBusinessService,
  createBusinessStaffMember,
  getManagedBusiness,
  type BusinessServiceInput,
  type StaffMemberInput,
} from '../../service/endpoints';
import type { BusinessService, StaffMember } from '../../service/types';

const serviceAttempts = new Map<string, CreationAttempts<BusinessService>>();
const staffAttempts = new Map<string, CreationAttempts<StaffMember>>();

function attemptsOf<T extends { readonly id: string }>(
  all: Map<string, CreationAttempts<T>>,
  businessId: string,
  records: (businessId: string) => Promise<readonly T[]>,
): CreationAttempts<T> {
  let attempts = all.get(businessId);
  if (attempts === undefined) {
    attempts = new CreationAttempts<T>({
      readAll: () => records(businessId),
      idOf: (record) => record.id,
    });
    all.set(businessId, attempts);
  }
  return attempts;
}

/** Adds the service once, however often it is asked for. */
export function createServiceOnce(
  businessId: string,
  input: BusinessServiceInput,
): Promise<BusinessService> {
  return attemptsOf(
    serviceAttempts,
    businessId,
    async (id) => (await getManagedBusiness(id)).services,
  ).create({
    content: input,
    matches: (made) =>
      made.name === input.name &&
      made.durationMin === input.durationMin &&
      made.price.tiyin === input.priceTiyin,
    send: () => createBusinessService(businessId, input),
  });
}

/**
 * Adds the team member once after an unknown outcome. Two people may rightly share a name, so
 * when the earlier attempt is found to have added them, `confirmAgain` asks whether a second one
 * is wanted.
 */
export function createStaffMemberOnce(
  businessId: string,
  input: StaffMemberInput,
  confirmAgain: (landed: StaffMember) => Promise<boolean>,
): Promise<StaffMember> {
  return attemptsOf(
    staffAttempts,
    businessId,
    async (id) => (await getManagedBusiness(id)).staff,
  ).create({
    content: input,
    matches: (made) => made.displayName === input.displayName && (made.title ?? '') === input.title,
    send: () => createBusinessStaffMember(businessId, input),
    confirmAgain,
  });
}
