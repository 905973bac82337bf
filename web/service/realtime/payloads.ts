// The real-time events of the service and the shapes their readers check. A payload is checked
// only where it is read: each reader parses the shape it needs and ignores one that does not
// match, so a malformed payload never stops the other readers of the same event.
import { z } from 'zod';
import { closedObject, decimalDigits, integerInRange, nonEmptyText } from '../schema/notation';
import { CallSchema, GroupCallSchema, MessageSchema } from '../types';

/** Every event the service sends; an event not listed here is still dispatched on the bus. */
export const SERVICE_REALTIME_EVENTS = [
  'message.new',
  'message.edit',
  'message.delete',
  'reaction.change',
  'read.change',
  'conversation.upsert',
  'member.change',
  'presence.change',
  'notification.new',
  'typing',
  'group-call.participants',
  'group-call.ended',
  'call.incoming',
  'call.ringing',
  'call.accepted',
  'call.ended',
  'call.claimed',
] as const;
export type ServiceRealtimeEvent = (typeof SERVICE_REALTIME_EVENTS)[number];

/** The bus's own event, dispatched at every connection; never sent over the wire. */
export const REALTIME_CONNECTED_EVENT = 'realtime.connected';
/** The one event the client sends to the service. */
export const CALL_RING_ACK_EVENT = 'call.ring_ack';

export const MessageNewPayloadSchema = closedObject({
  conversationId: nonEmptyText,
  message: MessageSchema,
}).refine((payload) => payload.conversationId === payload.message.conversationId, {
  error: 'The message belongs to another conversation',
});
export type MessageNewPayload = z.infer<typeof MessageNewPayloadSchema>;

/** The part of "message.new" the typing indicator reads: whose typing the message ends. */
export const TypingMessageNewSchema = closedObject({
  message: closedObject({
    conversationId: z.string(),
    sender: closedObject({ id: z.string() }).nullable(),
  }),
});
export type TypingMessageNew = z.infer<typeof TypingMessageNewSchema>;

export const ReadChangePayloadSchema = closedObject({
  conversationId: nonEmptyText,
  userId: nonEmptyText,
  lastReadSeq: decimalDigits(1, 19),
});
export type ReadChangePayload = z.infer<typeof ReadChangePayloadSchema>;

export const TYPING_MAX_EXPIRES_MS = 30_000;

export const TypingPayloadSchema = closedObject({
  conversationId: z.string(),
  userId: z.string(),
  displayName: z.string(),
  expiresInMs: integerInRange(1, TYPING_MAX_EXPIRES_MS),
});
export type TypingPayload = z.infer<typeof TypingPayloadSchema>;

/** "group-call.participants" and "group-call.ended". */
export const GroupCallPayloadSchema = closedObject({
  conversationId: z.string(),
  call: GroupCallSchema,
});
export type GroupCallPayload = z.infer<typeof GroupCallPayloadSchema>;

/** "call.incoming", "call.accepted" and "call.ended" as the call window reads them. */
export const CallPayloadSchema = closedObject({ call: CallSchema });
export type CallPayload = z.infer<typeof CallPayloadSchema>;

export const CallRingingPayloadSchema = closedObject({ callId: nonEmptyText });
export type CallRingingPayload = z.infer<typeof CallRingingPayloadSchema>;

/** "call.ended" and "call.claimed" as the call window manager reads them: which call stops ringing. */
export const RingStopPayloadSchema = closedObject({
  callId: nonEmptyText.optional(),
  call: closedObject({ id: nonEmptyText }).optional(),
});
export type RingStopPayload = z.infer<typeof RingStopPayloadSchema>;

/** The call a ring-stop payload names: its `callId`, else its call's id; null for neither. */
export function ringStopCallId(payload: unknown): string | null {
  const parsed = RingStopPayloadSchema.safeParse(payload);
  if (!parsed.success) return null;
  return parsed.data.callId ?? parsed.data.call?.id ?? null;
}

export const CallClaimedPayloadSchema = closedObject({
  callId: nonEmptyText,
  acceptedDeviceId: nonEmptyText,
});
export type CallClaimedPayload = z.infer<typeof CallClaimedPayloadSchema>;

export const RealtimeConnectedPayloadSchema = closedObject({ connectionId: nonEmptyText });
export type RealtimeConnectedPayload = z.infer<typeof RealtimeConnectedPayloadSchema>;

export interface RingAckPayload {
  readonly callId: string;
}
