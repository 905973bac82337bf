// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { messageJson, userSummaryJson } from '../types/fixtures.test-support';
import {
  CallClaimedPayloadSchema,
  CallPayloadSchema,
  CallRingingPayloadSchema,
  ringStopCallId,
  RingStopPayloadSchema,
  MessageNewPayloadSchema,
  ReadChangePayloadSchema,
  RealtimeConnectedPayloadSchema,
  TypingMessageNewSchema,
  TypingPayloadSchema,
} from './payloads';

describe('real-time payload shapes', () => {
  it('accepts a new message only for the conversation it names', () => {
    const message = messageJson();
    expect(MessageNewPayloadSchema.safeParse({ conversationId: 'c1', message }).success).toBe(true);
    expect(MessageNewPayloadSchema.safeParse({ conversationId: 'c2', message }).success).toBe(
      false,
    );
    expect(MessageNewPayloadSchema.safeParse({ conversationId: '', message }).success).toBe(false);
  });

  it('lets the typing reader take a new message whose other fields it does not need', () => {
    const parsed = TypingMessageNewSchema.safeParse({
      message: { conversationId: 'c1', sender: null, body: 42 },
    });
    expect(parsed.success && parsed.data).toEqual({
      message: { conversationId: 'c1', sender: null },
    });
  });

  it.each([
    ['1', true],
    ['9'.repeat(19), true],
    ['9'.repeat(20), false],
    ['', false],
    ['-1', false],
    ['1e3', false],
  ])('reads a read change with lastReadSeq %j: %s', (lastReadSeq, valid) => {
    const payload = { conversationId: 'c1', userId: 'u1', lastReadSeq };
    expect(ReadChangePayloadSchema.safeParse(payload).success).toBe(valid);
  });

  it.each([
    [1, true],
    [30_000, true],
    [0, false],
    [30_001, false],
    [1.5, false],
  ])('reads typing that expires in %d ms: %s', (expiresInMs, valid) => {
    const payload = { conversationId: 'c1', userId: 'u2', displayName: 'Dilnoza', expiresInMs };
    expect(TypingPayloadSchema.safeParse(payload).success).toBe(valid);
  });

  it.each([
    [{}, true],
    [{ callId: 'c1' }, true],
    [{ call: { id: 'c1', status: 'ENDED' } }, true],
    [{ callId: '' }, false],
    [{ call: { id: '' } }, false],
    [null, false],
  ])('lets the window manager read the ended call %j: %s', (payload, valid) => {
    expect(RingStopPayloadSchema.safeParse(payload).success).toBe(valid);
  });

  it('refuses a connection notice without an identifier', () => {
    expect(RealtimeConnectedPayloadSchema.safeParse({ connectionId: '' }).success).toBe(false);
    expect(RealtimeConnectedPayloadSchema.safeParse({ connectionId: 'abc' }).success).toBe(true);
  });
});

describe('call payloads, as the call screen and the window manager read them', () => {
  const call = {
    id: 'call-1',
    conversationId: 'c1',
    kind: 'AUDIO',
    status: 'ENDED',
    endReason: 'MISSED',
    peer: userSummaryJson(),
    createdAt: '2026-12-13T09:00:00Z',
    ringingAt: null,
    answeredAt: null,
    endedAt: '2026-12-13T09:00:40Z',
    durationSec: null,
    endedByViewer: false,
    viewer: { role: 'CALLEE', actions: [] },
  };

  // payload, the call the window manager stops ringing for, the call screen reads it as
  // "call.ended" (a full call) / "call.claimed" / "call.ringing".
  it.each([
    ['a full call', { call }, 'call-1', true, false, false],
    ['the call id alone', { callId: 'call-1' }, 'call-1', false, false, true],
    ['a claim', { callId: 'call-1', acceptedDeviceId: 'dev-2' }, 'call-1', false, true, true],
    ['a claim without its device', { callId: 'call-1' }, 'call-1', false, false, true],
    [
      'a claim with an empty call id',
      { callId: '', acceptedDeviceId: 'dev-2' },
      null,
      false,
      false,
      false,
    ],
    [
      'the id before the call',
      { callId: 'call-2', call: { id: 'call-1' } },
      'call-2',
      false,
      false,
      true,
    ],
    ['a call with only an id', { call: { id: 'call-1' } }, 'call-1', false, false, false],
    [
      'extra fields',
      { callId: 'call-1', acceptedDeviceId: 'dev-2', at: 3 },
      'call-1',
      false,
      true,
      true,
    ],
    ['neither', { reason: 'x' }, null, false, false, false],
    ['not an object', 'call-1', null, false, false, false],
  ])('%s', (_, payload, ringStop, fullCall, claimed, ringing) => {
    expect(ringStopCallId(payload)).toBe(ringStop);
    expect(CallPayloadSchema.safeParse(payload).success).toBe(fullCall);
    expect(CallClaimedPayloadSchema.safeParse(payload).success).toBe(claimed);
    expect(CallRingingPayloadSchema.safeParse(payload).success).toBe(ringing);
  });
});
