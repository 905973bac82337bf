// The records of the stand-in's world as the client reads them: the input side of the client's
// own schemas.
import type { z } from 'zod';
import type {
  CallSchema,
  ConversationSchema,
  MediaAssetSchema,
  MessageFormatSchema,
  MessageSchema,
  NotificationSchema,
  UserProfileSchema,
  UserSummarySchema,
  ViewerSchema,
} from '../../web/service/types';

export type UserRecord = z.input<typeof ViewerSchema>;
export type UserSummaryJson = z.input<typeof UserSummarySchema>;
export type UserProfileJson = z.input<typeof UserProfileSchema>;
export type ConversationJson = z.input<typeof ConversationSchema>;
export type MessageJson = z.input<typeof MessageSchema>;
export type NotificationJson = z.input<typeof NotificationSchema>;
export type CallJson = z.input<typeof CallSchema>;
export type MediaAssetJson = z.input<typeof MediaAssetSchema>;
export type MessageFormatJson = z.input<typeof MessageFormatSchema>;
