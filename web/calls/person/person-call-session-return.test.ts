// The call window's page comes back after its engine process ended: a new session over the same
// page storage, started as the window's address starts it.
import { describe, expect, it, vi } from 'vitest';
import { ApiError, networkUnavailable } from '../../service/api-error';
import { TimeLimitExceeded } from '../../service/time-limit';
import type { Call } from '../../service/types';
import { personCallHold } from './person-call-hold';
import type { PersonCallSession } from './person-call-session';
import { PERSON_CALL_TEXTS } from './person-call-state';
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

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

const ANSWERED_AT = '2026-12-17T09:00:00.000Z';

interface Kind {
  /** Whether the window was opened for an incoming call (its address names no callee). */
  readonly incoming: boolean;
  /** Puts the first page's session into its call; answers the call's id. */
  readonly enter: (h: Harness) => Promise<string>;
  /** The call as the service has it when the page is back. */
  readonly atReturn: (id: string) => Call;
}

const ANSWERED_HERE: Kind = {
  incoming: true,
  enter: async (h) => {
    const s = session(h, true);
    s.takeIncoming(call());
    await s.accept();
    return 'call-1';
  },
  atReturn: (id) => call({ id, status: 'ACTIVE', answeredAt: ANSWERED_AT }),
};

const PLACED_HERE = async (h: Harness): Promise<string> => {
  const s = session(h);
  s.takeRequest(REQUEST, false);
  await settle();
  return REQUEST.token;
};
const CALLER = { role: 'CALLER', actions: ['CANCEL'] } as const;

const KINDS: [string, Kind, Call['status']][] = [
  ['an incoming call answered here', ANSWERED_HERE, 'ACTIVE'],
  [
    'an outgoing call still ringing',
    {
      incoming: false,
      enter: PLACED_HERE,
      atReturn: (id) => call({ id, viewer: { ...CALLER, actions: [...CALLER.actions] } }),
    },
    'RINGING',
  ],
  [
    'an outgoing call answered',
    {
      incoming: false,
      enter: PLACED_HERE,
      atReturn: (id) =>
        call({
          id,
          status: 'ACTIVE',
          answeredAt: ANSWERED_AT,
          viewer: { role: 'CALLER', actions: ['HANGUP'] },
        }),
    },
    'ACTIVE',
  ],
];

/** The page back in a new process, as its address starts it, over the first page's storage. */
async function pageBack(
  first: Harness,
  kind: Kind,
  latest: Call,
): Promise<{ back: Harness; s: PersonCallSession }> {
  const back = harness({ window: true, page: first.page });
  back.ports.getCall = () => Promise.resolve(latest);
  const s = session(back, kind.incoming);
  if (!kind.incoming) s.takeRequest({ ...REQUEST, token: 'key-2' }, true);
  await s.refresh();
  await settle();
  return { back, s };
}

describe('PersonCallSession, its window brought back after the page process ended', () => {
  it.each(KINDS)(
    '%s: back in the same call, never a second one beside it',
    async (_name, kind, status) => {
      const first = harness({ window: true });
      const id = await kind.enter(first);
      expect(first.page.reports).toEqual([id]);

      const { back, s } = await pageBack(first, kind, kind.atReturn(id));

      expect(back.finished).toBe(0);
      expect(back.startCall).not.toHaveBeenCalled();
      expect(s.state).toMatchObject({
        lobby: null,
        phase: status === 'RINGING' ? 'outgoing' : 'connecting',
      });
      expect(s.state.call?.id).toBe(id);
      expect(back.rooms).toHaveLength(1);
      expect(back.actions).toEqual(status === 'ACTIVE' ? [[id, 'heartbeat']] : []);
      // Told again: a main page that came back since the first report knows the call only so.
      expect(back.page.reports).toEqual([id, id]);
      if (status === 'ACTIVE') {
        back.rooms[0]?.push({ connection: 'connected', peerPresent: true });
        expect(s.state.phase).toBe('active');
      }

      // Its end is the window's own again: the main window is told it holds nothing.
      await s.hangUp();
      expect(back.page.reports.at(-1)).toBeNull();
    },
  );

  it('shows the end of a call that ended meanwhile, then finishes', async () => {
    const first = harness({ window: true });
    const id = await ANSWERED_HERE.enter(first);
    const ended = call({ id, status: 'ENDED', endReason: 'COMPLETED' });

    const { back, s } = await pageBack(first, ANSWERED_HERE, ended);

    expect(s.state).toMatchObject({ phase: 'ended', endText: "Qo'ng'iroq yakunlandi" });
    expect(back.rooms).toEqual([]);
    expect(back.actions).toEqual([]);
    expect(back.page.reports.at(-1)).toBeNull();
    await vi.advanceTimersByTimeAsync(1_200);
    expect(back.finished).toBe(1);
  });

  it('finishes when the room refuses it, leaving the call to the main window', async () => {
    const first = harness({ window: true });
    const id = await ANSWERED_HERE.enter(first);
    const back = harness({ window: true, page: first.page });
    back.ports.getCall = () => Promise.resolve(ANSWERED_HERE.atReturn(id));
    back.ports.loadMedia = async () => {
      const media = await first.ports.loadMedia();
      return {
        ...media,
        createRoom: (onChange, onLost) => ({
          ...media.createRoom(onChange, onLost),
          connect: () => Promise.reject(new Error('Xonaga ulanib bo‘lmadi')),
        }),
      };
    };
    const s = session(back, true);
    await s.refresh();
    await settle();

    expect(back.finished).toBe(1);
    // Ended at the service once, by the main window, which still knows the call as held.
    expect(back.actions.filter(([, action]) => action !== 'heartbeat')).toEqual([]);
    expect(back.page.reports).toEqual([id, id]);
  });

  // The window's address asks for a call as at its first start; the page must not act on it while
  // it reads the call it holds, nor when that read fails.
  it.each<[string, boolean, 'before' | 'during']>([
    ['the request before the read, with the lobby (as the window asks)', true, 'before'],
    ['the request before the read, without the lobby', false, 'before'],
    ['the request during the read, with the lobby', true, 'during'],
    ['the request during the read, without the lobby', false, 'during'],
  ])('%s: no lobby and no second call', async (_name, prejoin, when) => {
    const first = harness({ window: true });
    const id = await ANSWERED_HERE.enter(first);
    const back = harness({ window: true, page: first.page });
    let fail: (failure: Error) => void = () => undefined;
    const reads = [
      new Promise<Call>((_resolve, reject) => {
        fail = reject;
      }),
      Promise.resolve(ANSWERED_HERE.atReturn(id)),
    ];
    back.ports.getCall = () => reads.shift() ?? Promise.reject(new Error('unexpected read'));
    const s = session(back);
    const request = { ...REQUEST, token: 'key-2' };
    if (when === 'before') s.takeRequest(request, prejoin);
    const reading = s.refresh();
    if (when === 'during') s.takeRequest(request, prejoin);
    await settle();
    expect(s.state).toMatchObject({ lobby: null, phase: 'idle' });

    // A failed read leaves the page waiting for the next one, still with nothing placed.
    fail(new Error('Internetga ulanib bo‘lmadi'));
    await reading;
    expect(s.state).toMatchObject({ lobby: null, phase: 'idle' });
    await s.refresh();
    await settle();

    expect(back.startCall).not.toHaveBeenCalled();
    expect(s.state.call?.id).toBe(id);
    expect(s.state.lobby).toBeNull();
  });

  it.each<[string, Call['status'], string]>([
    ['the call still rings', 'RINGING', 'outgoing'],
    ['the call ended meanwhile', 'ENDED', 'ended'],
  ])(
    '%s: a start left unanswered is sent again under its key, with no lobby',
    async (_name, status, phase) => {
      const first = harness({ window: true });
      first.startCall.mockReturnValue(new Promise(() => undefined));
      session(first).takeRequest(REQUEST, false);
      await settle();
      expect(first.startCall).toHaveBeenCalledTimes(1);

      const back = harness({ window: true, page: first.page });
      back.startCall.mockResolvedValue(
        withMedia(call({ id: 'call-3', status, viewer: { role: 'CALLER', actions: ['CANCEL'] } })),
      );
      const s = session(back);
      s.takeRequest({ ...REQUEST, token: 'key-2' }, true);
      await settle();

      expect(back.startCall.mock.calls.map(([start]) => start.idempotencyKey)).toEqual([
        REQUEST.token,
      ]);
      expect(s.state).toMatchObject({ lobby: null, phase });
    },
  );

  // Only a 4xx says no call was made: after anything else the error screen keeps the start's key,
  // and a page that comes back while it shows asks for that call again rather than ringing twice.
  it.each<[string, 'the same key' | 'the lobby', unknown]>([
    ['no answer', 'the same key', networkUnavailable()],
    ['a time-out', 'the same key', networkUnavailable(new TimeLimitExceeded(30_000))],
    ['a 504', 'the same key', new ApiError('x', 504)],
    ['a 409', 'the lobby', new ApiError('x', 409)],
  ])(
    'a start failed by %s, the page back while the error shows: %s',
    async (_name, expected, failure) => {
      const first = harness({ window: true });
      first.startCall.mockRejectedValueOnce(failure);
      const s1 = session(first);
      s1.takeRequest(REQUEST, false);
      await settle();
      expect(s1.state.phase).toBe('error');

      const back = harness({ window: true, page: first.page });
      const s2 = session(back);
      s2.takeRequest({ ...REQUEST, token: 'key-2' }, true);
      await settle();

      const keys = back.startCall.mock.calls.map(([start]) => start.idempotencyKey);
      if (expected === 'the same key') {
        expect(keys).toEqual([REQUEST.token]);
        expect(s2.state).toMatchObject({ lobby: null, phase: 'outgoing' });
      } else {
        expect(keys).toEqual([]);
        expect(s2.state.lobby).not.toBeNull();
      }
      expect([...first.actions, ...back.actions]).toEqual([]);
    },
  );

  it('"Yopish" on the error screen lets the start\'s key go', async () => {
    const first = harness({ window: true });
    first.startCall.mockRejectedValueOnce(networkUnavailable());
    const s = session(first);
    s.takeRequest(REQUEST, false);
    await settle();
    expect(personCallHold(first.page.storage).placing()?.key).toBe(REQUEST.token);
    s.close();
    expect(personCallHold(first.page.storage).placing()).toBeNull();
    // Once the viewer's calls were read for a call the lost start may have made.
    await settle();
    expect(first.finished).toBe(1);
  });

  it('keeps the devices the user turns on and off, and the page comes back with them', async () => {
    const first = harness({ window: true });
    const s1 = session(first, true);
    s1.takeIncoming(call({ kind: 'VIDEO' }));
    await s1.accept();
    const room = first.rooms[0];
    room?.push({ connection: 'connected', peerPresent: true, cameraEnabled: true });
    const held = () => personCallHold(first.page.storage).read();

    const steps: [string, () => Promise<void>, [boolean, boolean, boolean]][] = [
      [
        'microphone off',
        () => s1.mediaControl((r) => r.setMicrophoneEnabled(false)),
        [false, true, false],
      ],
      [
        'camera off',
        () => s1.mediaControl((r) => r.setCameraEnabled(false)),
        [false, false, false],
      ],
      ['screen on', () => s1.mediaControl((r) => r.setScreenSharing(true)), [false, false, true]],
    ];
    for (const [, step, [microphoneEnabled, cameraEnabled, screenSharing]] of steps) {
      await step();
      expect(held()).toMatchObject({ microphoneEnabled, cameraEnabled, screenSharing });
    }

    const back = harness({ window: true, page: first.page });
    back.ports.getCall = (id) =>
      Promise.resolve(call({ id, kind: 'VIDEO', status: 'ACTIVE', answeredAt: ANSWERED_AT }));
    const s2 = session(back, true);
    await s2.refresh();
    await settle();
    expect(back.rooms[0]?.choices).toEqual({ microphoneEnabled: false, cameraEnabled: false });
    // The screen is asked for again once the room is joined.
    back.rooms[0]?.push({ connection: 'connected', peerPresent: true });
    await settle();
    expect(back.rooms[0]?.room.current.screenSharing).toBe(true);
    expect(personCallHold(first.page.storage).read()).toMatchObject({
      microphoneEnabled: false,
      cameraEnabled: false,
      screenSharing: true,
    });
  });

  it.each<[string, boolean, boolean]>([
    ['microphone only', true, false],
    ['nothing on', false, false],
  ])(
    "a start left unanswered goes out again with the lobby's devices (%s)",
    async (_name, microphoneEnabled, cameraEnabled) => {
      const first = harness({ window: true });
      first.startCall.mockReturnValue(new Promise(() => undefined));
      const s1 = session(first);
      s1.takeRequest({ ...REQUEST, kind: 'VIDEO' }, true);
      s1.setLobbyMicrophone(microphoneEnabled);
      s1.setLobbyCamera(cameraEnabled);
      s1.callFromLobby();
      await settle();

      const back = harness({ window: true, page: first.page });
      const s2 = session(back);
      s2.takeRequest({ ...REQUEST, kind: 'VIDEO', token: 'key-2' }, true);
      await settle();
      expect(back.rooms[0]?.choices).toEqual({ microphoneEnabled, cameraEnabled });
      expect(s2.state.notice).toBeNull();
    },
  );

  it('a start whose devices are not known goes out again with both off, and says so', async () => {
    const first = harness({ window: true });
    // What a page kept of its start: only the key.
    first.page.storage.setItem('tavlo-person-call-placing', REQUEST.token);
    const s = session(first);
    s.takeRequest({ ...REQUEST, kind: 'VIDEO', token: 'key-2' }, true);
    await settle();

    expect(first.startCall.mock.calls.map(([start]) => start.idempotencyKey)).toEqual([
      REQUEST.token,
    ]);
    expect(first.prepare).toHaveBeenCalledWith('AUDIO', false);
    expect(first.rooms[0]?.choices).toEqual({ microphoneEnabled: false, cameraEnabled: false });
    expect(s.state.notice).toBe(PERSON_CALL_TEXTS.devicesOff);
  });
});
