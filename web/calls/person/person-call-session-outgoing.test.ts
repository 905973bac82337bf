// @vitest-environment node
// The one-to-one call session placing a call: from preparing to active, and its requests.
import { describe, expect, it, vi } from 'vitest';
import { ApiError, INVALID_RESPONSE, networkUnavailable } from '../../service/api-error';
import type { CallActionWord } from '../../service/endpoints/calls';
import { TimeLimitExceeded } from '../../service/time-limit';
import type { Call, CallWithMedia } from '../../service/types';
import { PERSON_CALL_TEXTS } from './person-call-state';
import {
  call,
  harness,
  PEER,
  REQUEST,
  session,
  withSessionTimers,
  withMedia,
} from './person-call-session.test-support';

withSessionTimers();

describe('PersonCallSession, outgoing', () => {
  it('goes preparing, outgoing with the ringback, then connecting and active', async () => {
    const h = harness();
    const s = session(h);
    const start = s.startOutgoing(REQUEST);
    expect(s.state.phase).toBe('preparing');
    await start;
    expect(s.state.phase).toBe('outgoing');
    expect(h.tones).toContain('start:ringback');
    expect(h.startCall).toHaveBeenCalledWith({
      calleeId: PEER.id,
      kind: 'AUDIO',
      idempotencyKey: 'key-1',
    });
    s.onRinging('key-1');
    expect(s.state.serverRinging).toBe(true);
    s.onAccepted(
      call({ id: 'key-1', status: 'ACTIVE', viewer: { role: 'CALLER', actions: ['HANGUP'] } }),
    );
    expect(s.state.phase).toBe('connecting');
    h.rooms[0]?.push({ connection: 'connected', peerPresent: true });
    expect(s.state.phase).toBe('active');
    expect(h.tones.at(-1)).toBe('stop');
  });

  it('a refused microphone places no call; the retry places it', async () => {
    const h = harness();
    h.prepare.mockRejectedValueOnce(new Error('Mikrofonga ruxsat berilmadi'));
    const s = session(h);
    await s.startOutgoing(REQUEST);
    expect(s.state.phase).toBe('error');
    expect(s.state.failure).toBe('Mikrofonga ruxsat berilmadi');
    expect(h.startCall).not.toHaveBeenCalled();
    s.retry();
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('outgoing');
    });
    expect(h.startCall).toHaveBeenCalledTimes(1);
  });

  // Only a 4xx says the service made no call: after anything else the callee may be ringing, and
  // "Qayta urinish" must get that call back rather than ring a second time.
  it.each<[string, 'same' | 'new', unknown]>([
    ['no answer', 'same', networkUnavailable()],
    ['a time-out', 'same', networkUnavailable(new TimeLimitExceeded(30_000))],
    ['a 503', 'same', new ApiError('Xizmat vaqtincha ishlamayapti', 503)],
    ['a 504', 'same', new ApiError('x', 504)],
    ['an unreadable answer', 'same', new ApiError('x', 200, INVALID_RESPONSE)],
    ['a 409', 'new', new ApiError('x', 409)],
    ['a 403', 'new', new ApiError('x', 403)],
  ])('after %s the retry goes out under the %s key', async (_, expected, failure) => {
    const h = harness();
    h.startCall.mockRejectedValueOnce(failure);
    const s = session(h);
    await s.startOutgoing(REQUEST);
    expect(s.state.phase).toBe('error');
    // Nothing is cancelled: no call is known to cancel.
    expect(h.actions).toEqual([]);
    s.retry();
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('outgoing');
    });
    const keys = h.startCall.mock.calls.map(([start]) => start.idempotencyKey);
    expect(keys).toHaveLength(2);
    expect(keys[0]).toBe(REQUEST.token);
    if (expected === 'same') expect(keys[1]).toBe(REQUEST.token);
    else expect(keys[1]).not.toBe(REQUEST.token);
  });

  it('keeps the key through retries that stay unanswered, and a call made frees it', async () => {
    const h = harness();
    h.startCall.mockRejectedValueOnce(networkUnavailable());
    h.startCall.mockRejectedValueOnce(new ApiError('x', 502));
    const s = session(h);
    await s.startOutgoing(REQUEST);
    s.retry();
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('error');
    });
    s.retry();
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('outgoing');
    });
    // The call was made; its room then fails it, and the next retry is a call of its own.
    h.rooms.at(-1)?.lost();
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('error');
    });
    s.retry();
    await vi.waitFor(() => {
      expect(h.startCall).toHaveBeenCalledTimes(4);
    });
    const keys = h.startCall.mock.calls.map(([start]) => start.idempotencyKey);
    expect(keys.slice(0, 3)).toEqual([REQUEST.token, REQUEST.token, REQUEST.token]);
    expect(keys[3]).not.toBe(REQUEST.token);
  });

  it('an early "call.accepted" goes straight to connecting and plays no ringback', async () => {
    const h = harness();
    let answer: (value: CallWithMedia) => void = () => undefined;
    h.startCall.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const s = session(h);
    const start = s.startOutgoing(REQUEST);
    await vi.waitFor(() => {
      expect(h.startCall).toHaveBeenCalled();
    });
    const accepted = call({
      id: 'key-1',
      status: 'ACTIVE',
      viewer: { role: 'CALLER', actions: ['HANGUP'] },
    });
    s.onAccepted(accepted);
    answer(withMedia(call({ id: 'key-1', viewer: { role: 'CALLER', actions: ['CANCEL'] } })));
    await start;
    expect(s.state.phase).toBe('connecting');
    expect(h.tones).not.toContain('start:ringback');
  });

  it('a missed "call.accepted" is caught up by the re-read', async () => {
    const h = harness();
    const s = session(h);
    await s.startOutgoing(REQUEST);
    h.ports.getCall = (id) =>
      Promise.resolve(
        call({ id, status: 'ACTIVE', viewer: { role: 'CALLER', actions: ['HANGUP'] } }),
      );
    await s.refresh();
    expect(s.state.call?.status).toBe('ACTIVE');
    expect(s.state.phase).toBe('connecting');
    expect(h.tones.at(-1)).toBe('stop');
  });

  it('a start overtaken by a hang-up cancels the call it created', async () => {
    const h = harness();
    let answer: (value: CallWithMedia) => void = () => undefined;
    h.startCall.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const s = session(h);
    const start = s.startOutgoing(REQUEST);
    await vi.waitFor(() => {
      expect(h.startCall).toHaveBeenCalled();
    });
    const ended = s.hangUp();
    answer(withMedia(call({ id: 'key-1' })));
    await start;
    // The end control settles once the call is cancelled.
    await ended;
    expect(h.actions).toEqual([['key-1', 'cancel']]);
    expect(s.state.phase).toBe('ended');
  });

  // A start given up on ("Bekor qilish" while it is sent, "Yopish" on its error screen) whose
  // answer never came may have made the call: the callee would ring on for nobody.
  const ringingFromViewer = (change: Partial<Call> = {}) =>
    call({ id: 'made', viewer: { role: 'CALLER', actions: ['CANCEL'] }, ...change });
  const outcomes: [string, unknown, CallActionWord[]][] = [
    ['no answer', networkUnavailable(), ['cancel']],
    ['a time-out', networkUnavailable(new TimeLimitExceeded(30_000)), ['cancel']],
    ['a 503', new ApiError('x', 503), ['cancel']],
    ['a 409', new ApiError('x', 409), []],
  ];

  it.each(outcomes)(
    'a start given up on while it was sent, then ended by %s, cancels what it may have made',
    async (_, failure, sent) => {
      const h = harness({ window: true, listed: [ringingFromViewer()] });
      let fail: (reason: unknown) => void = () => undefined;
      h.startCall.mockImplementationOnce(() => new Promise((_resolve, reject) => (fail = reject)));
      const s = session(h);
      const start = s.startOutgoing(REQUEST);
      await vi.waitFor(() => {
        expect(h.startCall).toHaveBeenCalled();
      });
      const ended = s.hangUp();
      expect(s.state.phase).toBe('ended');
      fail(failure);
      await start;
      await ended;
      expect(h.actions).toEqual(sent.map((word) => ['made', word]));
      // The window closes only once that is done.
      await vi.advanceTimersByTimeAsync(10_000);
      expect(h.finished).toBe(1);
    },
  );

  /** A call window on the error screen of a start that ended with `failure`, nothing sent yet. */
  async function onErrorScreen(failure: unknown) {
    const h = harness({ window: true, listed: [ringingFromViewer()] });
    h.startCall.mockRejectedValueOnce(failure);
    const s = session(h);
    await s.startOutgoing(REQUEST);
    expect(s.state.phase).toBe('error');
    expect(h.actions).toEqual([]);
    return { h, s };
  }

  it.each(outcomes)(
    '"Yopish" after a start ended by %s cancels what it may have made, then closes',
    async (_, failure, sent) => {
      const { h, s } = await onErrorScreen(failure);
      s.close();
      expect(s.state.phase).toBe('idle');
      await vi.advanceTimersByTimeAsync(10_000);
      expect(h.actions).toEqual(sent.map((word) => ['made', word]));
      expect(h.finished).toBe(1);
      expect(h.page.storage.length).toBe(0);
    },
  );

  it.each(outcomes)(
    'the window closed on the error screen after a start ended by %s does what "Yopish" does',
    async (_, failure, sent) => {
      const { h, s } = await onErrorScreen(failure);
      // Held while a start may have made a call: the window goes once the look-up settled.
      const held = s.handleCloseRequest();
      await vi.advanceTimersByTimeAsync(10_000);
      expect(h.actions).toEqual(sent.map((word) => ['made', word]));
      expect(h.page.storage.length).toBe(0);
      // A refused start made nothing: the close goes ahead at once, and the shell ends the window.
      expect(held).toBe(sent.length > 0);
      expect(h.finished).toBe(held ? 1 : 0);
      expect(s.handleCloseRequest()).toBe(false);
    },
  );

  it.each<[string, Call]>([
    ['to someone else', ringingFromViewer({ peer: { ...PEER, id: 'u-other' } })],
    [
      'already answered',
      ringingFromViewer({ status: 'ACTIVE', viewer: { role: 'CALLER', actions: ['HANGUP'] } }),
    ],
    [
      'ringing the viewer',
      ringingFromViewer({ viewer: { role: 'CALLEE', actions: ['ACCEPT', 'DECLINE'] } }),
    ],
  ])('the look-up leaves a call %s alone', async (_, listed) => {
    const h = harness({ listed: [listed] });
    h.startCall.mockRejectedValueOnce(networkUnavailable());
    const s = session(h);
    await s.startOutgoing(REQUEST);
    s.close();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.actions).toEqual([]);
  });

  it('the look-up never cancels a call placed after it began', async () => {
    const h = harness();
    h.startCall.mockRejectedValueOnce(networkUnavailable());
    let list: (calls: Call[]) => void = () => undefined;
    h.ports.listCalls = () =>
      new Promise((resolve) => {
        list = (items) => {
          resolve({ items, nextCursor: null, hasMore: false });
        };
      });
    const s = session(h);
    await s.startOutgoing(REQUEST);
    s.close();
    s.takeRequest({ ...REQUEST, token: 'key-2' }, false);
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('outgoing');
    });
    list([ringingFromViewer({ id: 'key-2' })]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.actions).toEqual([]);
    expect(s.state.phase).toBe('outgoing');
  });

  it.each<[string, Call['viewer']['actions'], CallActionWord]>([
    ['still ringing', ['CANCEL'], 'cancel'],
    ['answered', ['HANGUP'], 'hangup'],
  ])('the end control while %s sends %s', async (_, actions, action) => {
    const h = harness();
    const s = session(h);
    await s.startOutgoing(REQUEST);
    s.onAccepted(call({ id: 'key-1', status: 'ACTIVE', viewer: { role: 'CALLER', actions } }));
    await s.hangUp();
    expect(h.actions.filter(([, word]) => word !== 'heartbeat')).toEqual([['key-1', action]]);
    expect(s.state.endText).toBe(PERSON_CALL_TEXTS.ended);
  });
});

describe('PersonCallSession, requests', () => {
  it('a request while the lobby is shown replaces the lobby', () => {
    const h = harness();
    const s = session(h);
    s.takeRequest(REQUEST, true);
    const video = { ...REQUEST, kind: 'VIDEO' as const, token: 'key-2' };
    s.takeRequest(video, true);
    expect(s.state).toMatchObject({ phase: 'idle', lobby: video, lobbyCamera: true });
  });

  it('a request while a call is under way is dropped', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    s.takeRequest(REQUEST, true);
    s.takeRequest(REQUEST, false);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.state).toMatchObject({ phase: 'incoming', lobby: null });
    expect(h.startCall).not.toHaveBeenCalled();
  });
});
