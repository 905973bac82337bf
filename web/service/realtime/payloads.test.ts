import { describe, expect, it } from 'vitest';
import { messageJson } from '../types/fixtures.test-support';
import {
  CallEndedReferenceSchema,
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
    expect(CallEndedReferenceSchema.safeParse(payload).success).toBe(valid);
  });

  it('refuses a connection notice without an identifier', () => {
    expect(RealtimeConnectedPayloadSchema.safeParse({ connectionId: '' }).success).toBe(false);
    expect(RealtimeConnectedPayloadSchema.safeParse({ connectionId: 'abc' }).success).toBe(true);
  });
});
