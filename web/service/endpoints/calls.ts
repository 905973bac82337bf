// One-to-one and group calls.

import { z } from 'zod';
import { apiRequest } from '../http';
import { getInstallationId } from '../installation';
import {
  CallSchema,
  CallWithMediaSchema,
  GroupCallSchema,
  GroupCallWithMediaSchema,
  pageOf,
  type Call,
  type CallKind,
  type CallWithMedia,
  type GroupCall,
  type GroupCallWithMedia,
  type Page,
} from '../types';
import { apiPath } from './path';

export const CALL_PAGE_SIZE = 40;

// These answers come as {call: …}; the functions give the call itself.
const CallAnswerSchema = z.object({ call: CallSchema }).transform((answer) => answer.call);
const GroupCallAnswerSchema = z
  .object({ call: GroupCallSchema })
  .transform((answer) => answer.call);
const GroupCallOrNoneAnswerSchema = z
  .object({ call: GroupCallSchema.nullable() })
  .transform((answer) => answer.call);

export async function listCalls(cursor?: string | null): Promise<Page<Call>> {
  return apiRequest('/calls', {
    query: { cursor, limit: CALL_PAGE_SIZE },
    schema: pageOf(CallSchema),
  });
}

export async function getCall(callId: string): Promise<Call> {
  return apiRequest(apiPath`/calls/${callId}`, { schema: CallAnswerSchema });
}

export interface CallStart {
  readonly calleeId: string;
  readonly kind: CallKind;
  /** Kept by the caller for this attempt, so a retry never rings twice. */
  readonly idempotencyKey: string;
}

export async function startCall(start: CallStart): Promise<CallWithMedia> {
  return apiRequest('/calls', {
    method: 'POST',
    body: { calleeId: start.calleeId, kind: start.kind, idempotencyKey: start.idempotencyKey },
    schema: CallWithMediaSchema,
  });
}

/** Accepts on this installation, which the service records as the answering device. */
export async function acceptCall(callId: string): Promise<CallWithMedia> {
  const deviceId = await getInstallationId();
  return apiRequest(apiPath`/calls/${callId}/accept`, {
    method: 'POST',
    body: { deviceId },
    schema: CallWithMediaSchema,
  });
}

export type CallActionWord = 'decline' | 'cancel' | 'hangup' | 'heartbeat';

export async function sendCallAction(callId: string, action: CallActionWord): Promise<Call> {
  return apiRequest(apiPath`/calls/${callId}/${action}`, {
    method: 'POST',
    body: {},
    schema: CallAnswerSchema,
  });
}

/** The conversation's running group call, or null when there is none. */
export async function getConversationGroupCall(conversationId: string): Promise<GroupCall | null> {
  return apiRequest(apiPath`/calls/group/conversations/${conversationId}`, {
    schema: GroupCallOrNoneAnswerSchema,
  });
}

export async function startGroupCall(
  conversationId: string,
  kind: CallKind,
): Promise<GroupCallWithMedia> {
  return apiRequest(apiPath`/calls/group/conversations/${conversationId}`, {
    method: 'POST',
    body: { kind },
    schema: GroupCallWithMediaSchema,
  });
}

export async function joinGroupCall(callId: string): Promise<GroupCallWithMedia> {
  return apiRequest(apiPath`/calls/group/${callId}/join`, {
    method: 'POST',
    body: {},
    schema: GroupCallWithMediaSchema,
  });
}

export type GroupCallActionWord = 'leave' | 'end' | 'heartbeat';

export async function sendGroupCallAction(
  callId: string,
  action: GroupCallActionWord,
): Promise<GroupCall> {
  return apiRequest(apiPath`/calls/group/${callId}/${action}`, {
    method: 'POST',
    body: {},
    schema: GroupCallAnswerSchema,
  });
}

export async function setGroupCallHandRaised(callId: string, raised: boolean): Promise<GroupCall> {
  return apiRequest(apiPath`/calls/group/${callId}/hand`, {
    method: 'POST',
    body: { raised },
    schema: GroupCallAnswerSchema,
  });
}
