// The service's own activity records (the activity page), not desktop notifications.
import { z } from 'zod';
import {
  anyValue,
  closedObject,
  mapOf,
  nonNegativeInteger,
  openObject,
  positiveInteger,
  timeText,
  url,
} from '../schema/notation';

export const NotificationPrioritySchema = z.enum(['LOW', 'NORMAL', 'HIGH', 'URGENT']);
export type NotificationPriority = z.infer<typeof NotificationPrioritySchema>;

export const NotificationActorSchema = closedObject({
  id: z.string(),
  username: z.string().nullable(),
  displayName: z.string(),
  avatarUrl: url().nullable(),
  avatarBlurhash: z.string().nullable(),
});
export type NotificationActor = z.infer<typeof NotificationActorSchema>;

export const NotificationSchema = openObject({
  id: z.string(),
  type: z.string(),
  priority: NotificationPrioritySchema,
  title: z.string(),
  body: z.string(),
  deepLink: z.string().nullable(),
  target: closedObject({ type: z.string(), id: z.string() }).nullable(),
  actor: NotificationActorSchema.nullable(),
  isRead: z.boolean(),
  readAt: timeText.nullable(),
  groupCount: positiveInteger,
  metadata: mapOf(anyValue),
  createdAt: timeText,
});
export type Notification = z.infer<typeof NotificationSchema>;

export const NotificationPageSchema = closedObject({
  items: z.array(NotificationSchema),
  nextCursor: z.string().nullable(),
  hasMore: z.boolean(),
  unreadCount: nonNegativeInteger,
});
export type NotificationPage = z.infer<typeof NotificationPageSchema>;
