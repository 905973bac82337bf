import { z } from 'zod';
import {
  closedObject,
  nonEmptyText,
  nonNegativeInteger,
  openObject,
  timeText,
  url,
} from '../schema/notation';
import { UserSummarySchema } from './users';

export const CallKindSchema = z.enum(['AUDIO', 'VIDEO']);
export type CallKind = z.infer<typeof CallKindSchema>;

export const CallStatusSchema = z.enum(['RINGING', 'ACTIVE', 'ENDED']);
export type CallStatus = z.infer<typeof CallStatusSchema>;

export const CallEndReasonSchema = z.enum([
  'COMPLETED',
  'DECLINED',
  'CANCELLED',
  'MISSED',
  'BUSY',
  'FAILED',
  'UNREACHABLE',
  'NOT_ALLOWED',
]);
export type CallEndReason = z.infer<typeof CallEndReasonSchema>;

export const CallRoleSchema = z.enum(['CALLER', 'CALLEE']);
export type CallRole = z.infer<typeof CallRoleSchema>;

export const CallActionSchema = z.enum(['ACCEPT', 'DECLINE', 'CANCEL', 'HANGUP']);
export type CallAction = z.infer<typeof CallActionSchema>;

/** A one-to-one call as the viewer sees it. */
export const CallSchema = openObject({
  id: z.string(),
  conversationId: z.string(),
  kind: CallKindSchema,
  status: CallStatusSchema,
  endReason: CallEndReasonSchema.nullable(),
  /** The other person. */
  peer: UserSummarySchema,
  createdAt: timeText,
  ringingAt: timeText.nullable(),
  answeredAt: timeText.nullable(),
  endedAt: timeText.nullable(),
  durationSec: nonNegativeInteger.nullable(),
  endedByViewer: z.boolean().nullable(),
  viewer: closedObject({
    role: CallRoleSchema,
    actions: z.array(CallActionSchema),
  }),
});
export type Call = z.infer<typeof CallSchema>;

/** Access to a call's media room. */
export const MediaGrantSchema = closedObject({
  provider: z.literal('LIVEKIT'),
  serverUrl: url(),
  participantToken: nonEmptyText,
});
export type MediaGrant = z.infer<typeof MediaGrantSchema>;

export const GroupCallParticipantSchema = closedObject({
  /** The participant's identity in the media room. */
  identity: z.string(),
  handRaisedAt: timeText.nullable(),
});
export type GroupCallParticipant = z.infer<typeof GroupCallParticipantSchema>;

/** The call of a group or channel. */
export const GroupCallSchema = closedObject({
  id: z.string(),
  conversationId: z.string(),
  kind: CallKindSchema,
  status: z.enum(['ACTIVE', 'ENDED']),
  startedBy: UserSummarySchema,
  startedAt: timeText,
  endedAt: timeText.nullable(),
  activeCount: nonNegativeInteger,
  participants: z.array(GroupCallParticipantSchema),
});
export type GroupCall = z.infer<typeof GroupCallSchema>;

export const CallWithMediaSchema = closedObject({
  call: CallSchema,
  media: MediaGrantSchema,
});
export type CallWithMedia = z.infer<typeof CallWithMediaSchema>;

export const GroupCallWithMediaSchema = closedObject({
  call: GroupCallSchema,
  media: MediaGrantSchema,
});
export type GroupCallWithMedia = z.infer<typeof GroupCallWithMediaSchema>;
