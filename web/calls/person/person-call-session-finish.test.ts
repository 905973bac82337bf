// @vitest-environment node
// The one-to-one call session after it ends: the call history refreshed and a decline let finish.
import { describe, expect, it, vi } from 'vitest';
import { CLOSE_AFTER_END_IN_WINDOW_MS } from './person-call-schedule';
import { PersonCallSession } from './person-call-session';
import {
  call,
  harness,
  session,
  withSessionTimers,
  type Harness,
} from './person-call-session.test-support';

withSessionTimers();

describe('the call history after a call', () => {
  it.each<[string, (s: PersonCallSession, h: Harness) => void]>([
    [
      'a hang-up',
      (s) => {
        void s.hangUp();
      },
    ],
    [
      'a failure',
      (_, h) => {
        h.rooms[0]?.lost();
      },
    ],
  ])('is read again only once the service has %s', async (_, ending) => {
    const h = harness();
    h.ports.getCall = (id) => Promise.resolve(call({ id, status: 'ACTIVE' }));
    const invalidated = vi.fn();
    h.ports.invalidateCalls = invalidated;
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    let answer: () => void = () => undefined;
    h.ports.sendCallAction = (id, action) => {
      h.actions.push([id, action]);
      return new Promise((resolve) => {
        answer = () => {
          resolve(call({ id }));
        };
      });
    };
    ending(s, h);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.actions.at(-1)).toEqual(['call-1', 'hangup']);
    expect(invalidated).not.toHaveBeenCalled();
    answer();
    await vi.advanceTimersByTimeAsync(0);
    expect(invalidated).toHaveBeenCalledTimes(1);
  });
});

describe('the finish after a local decline', () => {
  it('waits for the decline to reach the service instead of cutting it off at 1.2 s', async () => {
    const h = harness({ window: true });
    let answered: () => void = () => undefined;
    h.ports.sendCallAction = () =>
      new Promise((resolve) => {
        answered = () => {
          resolve(call());
        };
      });
    const s = session(h);
    s.takeIncoming(call());
    void s.decline();
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_END_IN_WINDOW_MS);
    expect(h.finished).toBe(0);
    answered();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.finished).toBe(1);
  });

  it('gives up waiting after 1.8 s', async () => {
    const h = harness({ window: true });
    h.ports.sendCallAction = () => new Promise(() => undefined);
    const s = session(h);
    s.takeIncoming(call());
    void s.decline();
    await vi.advanceTimersByTimeAsync(1_799);
    expect(h.finished).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.finished).toBe(1);
  });
});
