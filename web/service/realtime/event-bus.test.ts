// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import {
  dispatchRealtime,
  emitRealtime,
  hasRealtimeSubscribers,
  isRealtimeConnected,
  setRealtimeSocket,
  subscribeRealtime,
  subscribeRealtimePayload,
} from './event-bus';

const cleanups: (() => void)[] = [];

function subscribe(event: string, handler: (payload: unknown) => void): () => void {
  const unsubscribe = subscribeRealtime(event, handler);
  cleanups.push(unsubscribe);
  return unsubscribe;
}

afterEach(() => {
  for (const cleanup of cleanups.splice(0)) cleanup();
  setRealtimeSocket(null);
  vi.restoreAllMocks();
});

describe('real-time bus', () => {
  it('calls the handlers of the event in the order they subscribed, with the payload', () => {
    const calls: string[] = [];
    subscribe('typing', (payload) => calls.push(`first ${JSON.stringify(payload)}`));
    subscribe('typing', () => calls.push('second'));
    subscribe('message.new', () => calls.push('other event'));

    dispatchRealtime('typing', { userId: 'u2' });

    expect(calls).toEqual(['first {"userId":"u2"}', 'second']);
  });

  it('dispatches an event nobody knows, and one nobody listens to, without complaint', () => {
    const handler = vi.fn();
    subscribe('feature.unknown', handler);
    dispatchRealtime('feature.unknown', 7);
    expect(() => {
      dispatchRealtime('nobody.listens', null);
    }).not.toThrow();
    expect(handler).toHaveBeenCalledWith(7);
  });

  it('keeps calling the other handlers when one throws', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const after = vi.fn();
    subscribe('call.ended', () => {
      throw new Error('broken screen');
    });
    subscribe('call.ended', after);

    expect(() => {
      dispatchRealtime('call.ended', { callId: 'c1' });
    }).not.toThrow();
    expect(after).toHaveBeenCalledOnce();
    expect(logged).toHaveBeenCalledOnce();
  });

  it('dispatches over the handlers present when it starts, skipping those removed meanwhile', () => {
    const calls: string[] = [];
    let removeSecond: () => void = () => undefined;
    subscribe('typing', () => {
      calls.push('first');
      removeSecond();
      subscribe('typing', () => calls.push('added during dispatch'));
    });
    removeSecond = subscribe('typing', () => calls.push('second'));

    dispatchRealtime('typing', null);
    expect(calls).toEqual(['first']);

    calls.length = 0;
    dispatchRealtime('typing', null);
    expect(calls).toEqual(['first', 'added during dispatch']);
  });

  it('drops an event name with its last handler, and only that handler with each removal', () => {
    const first = vi.fn();
    const second = vi.fn();
    const removeFirst = subscribe('call.ended', first);
    const removeSecond = subscribe('call.ended', second);

    removeFirst();
    dispatchRealtime('call.ended', null);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
    expect(hasRealtimeSubscribers('call.ended')).toBe(true);

    removeSecond();
    expect(hasRealtimeSubscribers('call.ended')).toBe(false);
  });

  it('ignores a stale removal after the name was subscribed again', () => {
    const old = subscribe('typing', vi.fn());
    old();
    const current = vi.fn();
    subscribe('typing', current);

    old();
    dispatchRealtime('typing', null);
    expect(current).toHaveBeenCalledOnce();
  });

  it('hands a checked reader only the payloads of its shape', () => {
    const reader = vi.fn();
    const other = vi.fn();
    cleanups.push(
      subscribeRealtimePayload('call.ringing', z.object({ callId: z.string().min(1) }), reader),
    );
    subscribe('call.ringing', other);

    dispatchRealtime('call.ringing', { callId: '' });
    dispatchRealtime('call.ringing', { callId: 'c1', extra: true });

    expect(reader.mock.calls).toEqual([[{ callId: 'c1' }]]);
    expect(other).toHaveBeenCalledTimes(2);
  });
});

describe('emitRealtime and isRealtimeConnected', () => {
  it('send nothing and report disconnected before a socket exists', () => {
    expect(() => {
      emitRealtime('call.ring_ack', { callId: 'c1' });
    }).not.toThrow();
    expect(isRealtimeConnected()).toBe(false);
  });

  it('use the current socket', () => {
    const socket = { connected: false, emit: vi.fn() };
    setRealtimeSocket(socket);

    emitRealtime('call.ring_ack', { callId: 'c1' });
    expect(socket.emit).toHaveBeenCalledWith('call.ring_ack', { callId: 'c1' });
    expect(isRealtimeConnected()).toBe(false);

    socket.connected = true;
    expect(isRealtimeConnected()).toBe(true);
  });
});
