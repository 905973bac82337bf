// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatchRealtime } from '../../service/realtime';
import { typingLabel } from './typing-label';
import { subscribeTyping, typingStore } from './typing-store';

const VIEWER = 'u-aziz';

function typing(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    conversationId: 'c-oila',
    userId: 'u-jasur',
    displayName: 'Jasur',
    expiresInMs: 5000,
    ...fields,
  };
}

function typingNames(conversationId = 'c-oila'): string[] {
  return [...(typingStore.getState().byConversation.get(conversationId)?.values() ?? [])];
}

let unsubscribe: () => void = () => undefined;

beforeEach(() => {
  vi.useFakeTimers();
  unsubscribe = subscribeTyping(VIEWER);
});

afterEach(() => {
  unsubscribe();
  vi.useRealTimers();
});

describe('subscribeTyping', () => {
  it.each([
    { name: 'a valid payload', payload: typing(), shown: ['Jasur'] },
    { name: 'an expiry of 0 ms', payload: typing({ expiresInMs: 0 }), shown: [] },
    { name: 'an expiry of 30001 ms', payload: typing({ expiresInMs: 30_001 }), shown: [] },
    { name: 'an expiry that is not whole', payload: typing({ expiresInMs: 1.5 }), shown: [] },
    { name: 'no display name', payload: typing({ displayName: undefined }), shown: [] },
    { name: "the viewer's own typing", payload: typing({ userId: VIEWER }), shown: [] },
    { name: 'no object at all', payload: 'typing', shown: [] },
  ])('shows $name as $shown', ({ payload, shown }) => {
    dispatchRealtime('typing', payload);
    expect(typingNames()).toEqual(shown);
  });

  it('ends typing when the expiry passes', () => {
    dispatchRealtime('typing', typing({ expiresInMs: 30_000 }));
    vi.advanceTimersByTime(29_999);
    expect(typingNames()).toEqual(['Jasur']);
    vi.advanceTimersByTime(1);
    expect(typingNames()).toEqual([]);
    expect(typingStore.getState().byConversation.has('c-oila')).toBe(false);
  });

  it('restarts the expiry on a second event from the same user', () => {
    dispatchRealtime('typing', typing({ expiresInMs: 3000 }));
    vi.advanceTimersByTime(2000);
    dispatchRealtime('typing', typing({ expiresInMs: 3000 }));
    vi.advanceTimersByTime(2000);
    expect(typingNames()).toEqual(['Jasur']);
    vi.advanceTimersByTime(1000);
    expect(typingNames()).toEqual([]);
  });

  it('keeps the users in the order they started', () => {
    dispatchRealtime('typing', typing({ userId: 'u-malika', displayName: 'Malika' }));
    dispatchRealtime('typing', typing());
    dispatchRealtime('typing', typing({ userId: 'u-malika', displayName: 'Malika' }));
    expect(typingNames()).toEqual(['Malika', 'Jasur']);
  });

  it.each([
    {
      name: 'a full message',
      message: { conversationId: 'c-oila', sender: { id: 'u-jasur', displayName: 'Jasur' } },
    },
    {
      name: 'a message the full schema refuses',
      message: { conversationId: 'c-oila', sender: { id: 'u-jasur' }, seq: 7, attachments: 'x' },
    },
  ])('ends typing at once on $name from the typing user', ({ message }) => {
    dispatchRealtime('typing', typing());
    dispatchRealtime('typing', typing({ userId: 'u-malika', displayName: 'Malika' }));
    dispatchRealtime('message.new', { conversationId: 'c-oila', message });
    expect(typingNames()).toEqual(['Malika']);
    // The cancelled timer must not fire into a later typing spell.
    dispatchRealtime('typing', typing({ expiresInMs: 20_000 }));
    vi.advanceTimersByTime(10_000);
    expect(typingNames()).toContain('Jasur');
  });

  it.each([
    { name: 'without a sender', message: { conversationId: 'c-oila', sender: null } },
    {
      name: 'in another conversation',
      message: { conversationId: 'c-dilnoza', sender: { id: 'u-jasur' } },
    },
  ])('keeps typing on a new message $name', ({ message }) => {
    dispatchRealtime('typing', typing());
    dispatchRealtime('message.new', { message });
    expect(typingNames()).toEqual(['Jasur']);
  });

  it('empties the store and stops listening when unsubscribed', () => {
    dispatchRealtime('typing', typing());
    dispatchRealtime('typing', typing({ conversationId: 'c-dilnoza' }));
    unsubscribe();
    expect(typingStore.getState().byConversation.size).toBe(0);
    dispatchRealtime('typing', typing());
    vi.runAllTimers();
    expect(typingStore.getState().byConversation.size).toBe(0);
  });
});

describe('typingLabel', () => {
  it.each([
    { names: ['Jasur'], label: 'Jasur yozmoqda' },
    { names: ['Jasur', 'Malika'], label: 'Jasur va Malika yozmoqda' },
    { names: ['Jasur', 'Malika', 'Dilnoza'], label: '3 kishi yozmoqda' },
  ])('reads $label', ({ names, label }) => {
    expect(typingLabel(names)).toBe(label);
  });
});
