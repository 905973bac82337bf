// The service's activity notifications (not desktop notifications).

import { z } from 'zod';
import { apiRequest } from '../http';
import { nonNegativeInteger } from '../schema/notation';
import { NotificationPageSchema, type NotificationPage } from '../types';

export const NOTIFICATION_PAGE_SIZE = 40;

export async function listNotifications(cursor?: string | null): Promise<NotificationPage> {
  return apiRequest('/notifications', {
    query: { cursor, limit: NOTIFICATION_PAGE_SIZE },
    schema: NotificationPageSchema,
  });
}

export const MarkNotificationsResultSchema = z.object({
  updated: nonNegativeInteger,
  unreadCount: nonNegativeInteger,
});
export type MarkNotificationsResult = z.infer<typeof MarkNotificationsResultSchema>;

/** Marks the given notifications read, or all of them when no ids are given. */
export async function markNotificationsRead(
  ids?: readonly string[],
): Promise<MarkNotificationsResult> {
  return apiRequest('/notifications/read', {
    method: 'PATCH',
    body: ids === undefined ? {} : { ids },
    schema: MarkNotificationsResultSchema,
  });
}
