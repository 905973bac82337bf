// The window's local bus of real-time events. The window's connection dispatches every event
// of the service here, and the screens subscribe by event name. Framework-free.
import type { z } from 'zod';
import { CALL_RING_ACK_EVENT, type RingAckPayload } from './payloads';

export type RealtimeHandler = (payload: unknown) => void;

/** What the bus needs of the window's socket. */
export interface RealtimeSocket {
  readonly connected: boolean;
  emit(event: string, payload: unknown): unknown;
}

interface Subscription {
  readonly handler: RealtimeHandler;
  active: boolean;
}

const subscriptions = new Map<string, Set<Subscription>>();
let currentSocket: RealtimeSocket | null = null;

/** Subscribes `handler` to `event`; the returned function removes it (calling it again is harmless). */
export function subscribeRealtime(event: string, handler: RealtimeHandler): () => void {
  let set = subscriptions.get(event);
  if (set === undefined) {
    set = new Set();
    subscriptions.set(event, set);
  }
  const subscription: Subscription = { handler, active: true };
  set.add(subscription);
  const owner = set;
  return () => {
    if (!subscription.active) return;
    subscription.active = false;
    owner.delete(subscription);
    // Only drop the name's set if it is still the one this subscription joined.
    if (owner.size === 0 && subscriptions.get(event) === owner) subscriptions.delete(event);
  };
}

/**
 * Subscribes a reader that needs the payload in one shape: `handler` receives only payloads that
 * match `schema`; the others are ignored by this reader and still reach every other handler.
 */
export function subscribeRealtimePayload<S extends z.ZodType>(
  event: string,
  schema: S,
  handler: (payload: z.output<S>) => void,
): () => void {
  return subscribeRealtime(event, (payload) => {
    const checked = schema.safeParse(payload);
    if (checked.success) handler(checked.data);
  });
}

/** True while at least one handler is subscribed to `event`. */
export function hasRealtimeSubscribers(event: string): boolean {
  return subscriptions.has(event);
}

/**
 * Calls every handler of `event` in the order they subscribed. The handlers are those subscribed
 * when the dispatch starts, less any removed meanwhile; a handler that throws is reported and
 * the others still run, so one faulty screen cannot stop the rest (or the cache updates after
 * the dispatch).
 */
export function dispatchRealtime(event: string, payload: unknown): void {
  const set = subscriptions.get(event);
  if (set === undefined) return;
  for (const subscription of [...set]) {
    if (!subscription.active) continue;
    try {
      subscription.handler(payload);
    } catch (failure: unknown) {
      console.error(`A handler of the real-time event "${event}" failed`, failure);
    }
  }
}

/**
 * Sends an event to the service over the window's current socket; nothing without one. While the
 * socket reconnects, the socket client keeps the event and sends it once it is back.
 */
export function emitRealtime(event: typeof CALL_RING_ACK_EVENT, payload: RingAckPayload): void {
  currentSocket?.emit(event, payload);
}

/** Whether the window's socket exists and is connected. */
export function isRealtimeConnected(): boolean {
  return currentSocket?.connected === true;
}

/** Used only by the window's connection. */
export function setRealtimeSocket(socket: RealtimeSocket | null): void {
  currentSocket = socket;
}
