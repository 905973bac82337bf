// @vitest-environment node
// The one-to-one call window when the program quits: whatever the call's phase, it is ended once
// at the service (declined, hung up or cancelled, a lost start's call looked up and cancelled), an
// end already on its way is waited for rather than sent again, and the page answers the quit
// within the close-request wait.
import { describe, expect, it, vi } from 'vitest';
import { networkUnavailable } from '../../service/api-error';
import type { CallActionWord } from '../../service/endpoints/calls';
import type { CallWithMedia } from '../../service/types';
import { SETTLE_LIMIT_MS } from '../shared/call-window';
import type { PersonCallSession } from './person-call-session';
import {
  call,
  harness,
  REQUEST,
  session,
  withSessionTimers,
  withMedia,
  type Harness,
} from './person-call-session.test-support';

withSessionTimers();

const PLACED = call({ id: 'key-1', viewer: { role: 'CALLER', actions: ['CANCEL'] } });

describe('PersonCallSession when the program quits', () => {
  it.each<[string, (s: PersonCallSession, h: Harness) => Promise<void> | void, CallActionWord[]]>([
    [
      'idle, with the lobby open',
      (s) => {
        s.takeRequest(REQUEST, true);
      },
      [],
    ],
    [
      'ringing',
      (s) => {
        s.takeIncoming(call());
      },
      ['decline'],
    ],
    [
      'in the call',
      async (s) => {
        s.takeIncoming(call());
        await s.accept();
      },
      ['hangup'],
    ],
    [
      'placing it, the callee ringing',
      async (s) => {
        await s.startOutgoing(REQUEST);
      },
      ['cancel'],
    ],
    [
      'on the error screen of a start whose answer was lost',
      async (s, h) => {
        h.ports.listCalls = () =>
          Promise.resolve({ items: [PLACED], nextCursor: null, hasMore: false });
        h.startCall.mockRejectedValueOnce(networkUnavailable());
        await s.startOutgoing(REQUEST);
        expect(s.state.phase).toBe('error');
      },
      ['cancel'],
    ],
    [
      'already ended here',
      async (s) => {
        s.takeIncoming(call());
        await s.accept();
        await s.hangUp();
      },
      ['hangup'],
    ],
  ])('%s: ends the call once', async (_, arrange, sent) => {
    const h = harness({ window: true });
    const s = session(h);
    await arrange(s, h);
    await s.endOnQuit();
    const words = () => h.actions.map(([, word]) => word).filter((word) => word !== 'heartbeat');
    expect(words()).toEqual(sent);
    // Nothing more once the close that ends the window comes, or the screen's own timers run.
    s.handleCloseRequest();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(words()).toEqual(sent);
  });

  it('a start still on its way is cancelled once it is answered', async () => {
    const h = harness({ window: true });
    let answer: (value: CallWithMedia) => void = () => undefined;
    h.startCall.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const s = session(h);
    void s.startOutgoing(REQUEST);
    await vi.waitFor(() => {
      expect(h.startCall).toHaveBeenCalled();
    });
    const quitting = s.endOnQuit();
    answer(withMedia(PLACED));
    await quitting;
    expect(h.actions).toEqual([['key-1', 'cancel']]);
  });

  it('waits for a hang-up already on its way instead of sending a second one', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    let answered: () => void = () => undefined;
    h.ports.sendCallAction = (id, action) => {
      h.actions.push([id, action]);
      return new Promise((resolve) => {
        answered = () => {
          resolve(call({ id }));
        };
      });
    };
    void s.hangUp();
    let done = false;
    void s.endOnQuit().then(() => {
      done = true;
    });
    await vi.advanceTimersByTimeAsync(100);
    expect(done).toBe(false);
    answered();
    await vi.advanceTimersByTimeAsync(0);
    expect(done).toBe(true);
    expect(h.actions.filter(([, word]) => word === 'hangup')).toHaveLength(1);
  });

  it('answers the quit after the close-request wait when the service never answers', async () => {
    const h = harness({ window: true });
    h.ports.sendCallAction = () => new Promise(() => undefined);
    const s = session(h);
    s.takeIncoming(call());
    let done = false;
    void s.endOnQuit().then(() => {
      done = true;
    });
    await vi.advanceTimersByTimeAsync(SETTLE_LIMIT_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });
});
