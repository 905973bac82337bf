// The business routes of the stand-in over its BusinessBook (business.ts): the viewer's
// businesses, their services, staff and gallery, and the control hooks of the business suites.

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import { BUSINESS_DAY_ROUTES, galleryOf } from './business-day-routes';
import type { DayHours, OperationsRole } from '../../web/service/types';
import { BusinessBook, service, staffMember, type BusinessRecord } from './business';
import { now } from './world';

const NOT_FOUND = failure(404, 'Biznes topilmadi', 'NOT_FOUND');
const FORBIDDEN = failure(403, "Bu amal uchun huquq yo'q", 'FORBIDDEN');

function bodyOf(context: ApiContext): Record<string, unknown> {
  return typeof context.body === 'object' && context.body !== null
    ? (context.body as Record<string, unknown>)
    : {};
}

/** The business the signed-in user may edit, or the reply that refuses. */
function editable(context: ApiContext): BusinessRecord | Reply {
  const book = context.world.business;
  const business = book.ofMember(context.params.businessId ?? '', context.viewerId);
  if (!business) return NOT_FOUND;
  return book.mayEdit(business, context.viewerId) ? business : FORBIDDEN;
}

const isReply = (value: BusinessRecord | Reply): value is Reply => 'status' in value;

function touched(business: BusinessRecord): void {
  business.updatedAt = now();
}

function text(body: Record<string, unknown>, name: string): string | null | undefined {
  const value = body[name];
  if (value === null) return null;
  return typeof value === 'string' ? value : undefined;
}

export const BUSINESS_ROUTES: readonly Route[] = [
  ...BUSINESS_DAY_ROUTES,
  {
    method: 'GET',
    pattern: '/businesses/mine',
    handle: ({ world, viewerId }) =>
      ok(
        world.business
          .mine(viewerId)
          .map((business) => world.business.businessJson(business, viewerId)),
      ),
  },
  {
    method: 'GET',
    pattern: '/businesses/categories',
    handle: ({ world }) => ok(world.business.categories),
  },
  {
    method: 'POST',
    pattern: '/businesses',
    handle: (context) => {
      const body = bodyOf(context);
      const name = text(body, 'name')?.trim() ?? '';
      const known = context.world.business.categories.some((entry) => entry.id === body.categoryId);
      if (name.length < 2 || !known)
        return failure(422, "Ma'lumotlar noto'g'ri", 'VALIDATION_FAILED', ['name', 'categoryId']);
      const created = context.world.business.create(context.viewerId, { ...body, name });
      return ok(context.world.business.managedJson(created, context.viewerId), 201);
    },
  },
  {
    method: 'GET',
    pattern: '/businesses/:businessId/manage',
    handle: ({ world, params, viewerId }) => {
      const business = world.business.ofMember(params.businessId ?? '', viewerId);
      return business ? ok(world.business.managedJson(business, viewerId)) : NOT_FOUND;
    },
  },
  {
    method: 'PATCH',
    pattern: '/businesses/:businessId',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const body = bodyOf(context);
      const name = text(body, 'name');
      if (name !== undefined && name !== null) business.name = name;
      const description = text(body, 'description');
      if (description !== undefined) business.description = description === '' ? null : description;
      const address = text(body, 'address');
      if (address !== undefined) business.address = address === '' ? null : address;
      const phone = text(body, 'phone');
      if (phone !== undefined) business.phone = phone;
      const website = text(body, 'website');
      if (website !== undefined) business.website = website;
      if (typeof body.aiCallsEnabled === 'boolean') business.aiCalls = body.aiCallsEnabled;
      if (Array.isArray(body.mediaIds)) {
        const media = galleryOf(business, body.mediaIds, context.world.uploads);
        if (media === null)
          return failure(422, 'Rasm topilmadi', 'VALIDATION_FAILED', ['mediaIds']);
        business.media = media;
      }
      touched(business);
      return ok(context.world.business.managedJson(business, context.viewerId));
    },
  },
  {
    method: 'PUT',
    pattern: '/businesses/:businessId/open',
    handle: ({ world, params, viewerId, body }) => {
      const business = world.business.ofMember(params.businessId ?? '', viewerId);
      if (!business) return NOT_FOUND;
      business.isOpenNow = (body as { isOpen?: unknown } | null)?.isOpen === true;
      touched(business);
      return ok(world.business.businessJson(business, viewerId));
    },
  },
  {
    method: 'PUT',
    pattern: '/businesses/:businessId/hours',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const hours = bodyOf(context).hours;
      if (!Array.isArray(hours)) return failure(422, 'Ish vaqti noto‘g‘ri', 'VALIDATION_FAILED');
      business.hours = hours as DayHours[];
      touched(business);
      return ok(context.world.business.businessJson(business, context.viewerId));
    },
  },
  {
    method: 'POST',
    pattern: '/businesses/:businessId/services',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const body = bodyOf(context);
      const tiyin = typeof body.priceTiyin === 'number' ? body.priceTiyin : null;
      const created = service(
        context.world.business.newId('s'),
        String(body.name),
        text(body, 'description') || null,
        Number(body.durationMin),
        tiyin,
        business.services.length,
      );
      business.services.push(created);
      return ok(created, 201);
    },
  },
  {
    method: 'PATCH',
    pattern: '/businesses/:businessId/services/:recordId',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const record = business.services.find((entry) => entry.id === context.params.recordId);
      if (!record) return NOT_FOUND;
      const body = bodyOf(context);
      if (typeof body.isActive === 'boolean') record.isActive = body.isActive;
      if (typeof body.name === 'string') record.name = body.name;
      if (typeof body.description === 'string') record.description = body.description || null;
      if (typeof body.durationMin === 'number') record.durationMin = body.durationMin;
      if ('priceTiyin' in body) {
        const tiyin = typeof body.priceTiyin === 'number' ? body.priceTiyin : null;
        record.price = { type: tiyin === null ? 'ON_REQUEST' : 'FIXED', tiyin, currency: 'UZS' };
      }
      return ok(record);
    },
  },
  {
    method: 'DELETE',
    pattern: '/businesses/:businessId/services/:recordId',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const id = context.params.recordId ?? '';
      const record = business.services.find((entry) => entry.id === id);
      if (!record) return NOT_FOUND;
      if (business.booked.has(id)) {
        record.isActive = false;
        return ok({ deleted: false });
      }
      business.services = business.services.filter((entry) => entry.id !== id);
      return ok({ deleted: true });
    },
  },
  {
    method: 'POST',
    pattern: '/businesses/:businessId/staff',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const body = bodyOf(context);
      const created = staffMember(
        context.world.business.newId('st'),
        String(body.displayName),
        text(body, 'title') || null,
        false,
        Array.isArray(body.serviceIds) ? body.serviceIds.map(String) : [],
        business.staff.length,
      );
      created.isBookable = body.isBookable === true;
      business.staff.push(created);
      return ok(created, 201);
    },
  },
  {
    method: 'PATCH',
    pattern: '/businesses/:businessId/staff/:recordId',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const record = business.staff.find((entry) => entry.id === context.params.recordId);
      if (!record) return NOT_FOUND;
      const body = bodyOf(context);
      if (typeof body.isActive === 'boolean') record.isActive = body.isActive;
      if (typeof body.isBookable === 'boolean') record.isBookable = body.isBookable;
      if (typeof body.displayName === 'string') record.displayName = body.displayName;
      if (typeof body.title === 'string') record.title = body.title || null;
      if (Array.isArray(body.serviceIds)) record.serviceIds = body.serviceIds.map(String);
      return ok(record);
    },
  },
  {
    method: 'DELETE',
    pattern: '/businesses/:businessId/staff/:recordId',
    handle: (context) => {
      const business = editable(context);
      if (isReply(business)) return business;
      const id = context.params.recordId ?? '';
      const record = business.staff.find((entry) => entry.id === id);
      if (!record) return NOT_FOUND;
      if (business.booked.has(id)) {
        record.isActive = false;
        record.isBookable = false;
        return ok({ deleted: false });
      }
      business.staff = business.staff.filter((entry) => entry.id !== id);
      return ok({ deleted: true });
    },
  },
];

// Control hooks

/**
 * Answers the business control routes; undefined for any other route.
 *   PUT /viewer/operations-role {role, userId?}
 *   PUT /businesses/role {businessId, role ("owner", "ADMIN", another staff role, or null), userId?}
 *   DELETE /businesses {businessId}
 */
export function businessControl(
  book: BusinessBook,
  users: Map<string, { operationsRole?: OperationsRole }>,
  route: string,
  input: Record<string, unknown>,
  defaultUserId: string,
): unknown {
  const userId = typeof input.userId === 'string' ? input.userId : defaultUserId;
  switch (route) {
    case 'PUT /viewer/operations-role': {
      const user = users.get(userId);
      if (!user) throw new Error(`unknown user ${userId}`);
      user.operationsRole = input.role as OperationsRole;
      return { operationsRole: user.operationsRole };
    }
    case 'PUT /businesses/role': {
      const business = book.find(String(input.businessId));
      if (!business) throw new Error(`unknown business ${String(input.businessId)}`);
      if (typeof input.role === 'string') business.members.set(userId, input.role);
      else business.members.delete(userId);
      return { ok: true };
    }
    case 'DELETE /businesses': {
      const index = book.businesses.findIndex((business) => business.id === input.businessId);
      if (index >= 0) book.businesses.splice(index, 1);
      return { removed: index >= 0 };
    }
    default:
      return undefined;
  }
}
