import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CallActionWord } from '../service/endpoints/calls';
import type { Call, CallKind, CallWithMedia, UserSummary } from '../service/types';
import type { CallPhase } from './call-texts';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from './media/call-media-snapshot';
import type { PersonCallMedia, PersonCallPorts, PersonCallRoom } from './person-call-ports';
import { nextPresentationMode, type PresentationMode } from './person-call-presentation';
import {
  CLOSE_AFTER_END_IN_PAGE_MS,
  CLOSE_AFTER_END_IN_WINDOW_MS,
  HEARTBEAT_MS,
  PEER_ABSENT_MS,
  RINGING_GIVE_UP_MS,
  RINGING_REFRESH_MS,
} from './person-call-schedule';
import { PersonCallSession } from './person-call-session';
import { PERSON_CALL_TEXTS, phaseFromMedia, waitingCallNotice } from './person-call-state';
import { personCallOf } from './person-call-fixture.test-support';

const PEER: UserSummary = {
  id: 'user-dilnoza',
  username: 'dilnoza',
  displayName: 'Dilnoza Karimova',
  avatarUrl: null,
  isVerified: false,
  isSelf: false,
};

function call(change: Partial<Call> = {}): Call {
  return personCallOf(PEER, change);
}

const GRANT = {
  provider: 'LIVEKIT',
  serverUrl: 'wss://media.tavlo.uz',
  participantToken: 't',
} as const;

function withMedia(c: Call): CallWithMedia {
  return { call: c, media: GRANT };
}

interface Harness {
  ports: PersonCallPorts;
  actions: [string, CallActionWord][];
  acks: string[];
  ringtone: boolean[];
  tones: string[];
  windowSteps: string[];
  /** The wake lock's wanted state at each change. */
  awake: boolean[];
  finished: number;
  rooms: { room: PersonCallRoom; push(snapshot: Partial<CallMediaSnapshot>): void; lost(): void }[];
  /** The window's fullscreen state as the shell answers it, and its resize listeners. */
  windowFullscreen: boolean;
  resized: Set<() => void>;
  startCall: ReturnType<typeof vi.fn<PersonCallPorts['startCall']>>;
  prepare: ReturnType<typeof vi.fn<PersonCallMedia['prepareCallDevices']>>;
}

function harness(options: { window?: boolean; listed?: Call[] } = {}): Harness {
  const h: Harness = {
    actions: [],
    acks: [],
    ringtone: [],
    tones: [],
    windowSteps: [],
    awake: [],
    finished: 0,
    rooms: [],
    windowFullscreen: true,
    resized: new Set(),
    startCall: vi.fn((start: { calleeId: string; kind: CallKind; idempotencyKey: string }) =>
      Promise.resolve(
        withMedia(
          call({
            id: start.idempotencyKey,
            kind: start.kind,
            viewer: { role: 'CALLER', actions: ['CANCEL'] },
          }),
        ),
      ),
    ),
    prepare: vi.fn<PersonCallMedia['prepareCallDevices']>(() =>
      Promise.resolve({ cameraAvailable: true, notice: null }),
    ),
    ports: undefined as unknown as PersonCallPorts,
  };
  const step = (name: string) => () => {
    h.windowSteps.push(name);
    return Promise.resolve();
  };
  h.ports = {
    startCall: h.startCall,
    acceptCall: (id) =>
      Promise.resolve(
        withMedia(call({ id, status: 'ACTIVE', answeredAt: new Date().toISOString() })),
      ),
    sendCallAction: (id, action) => {
      h.actions.push([id, action]);
      return Promise.resolve(call({ id }));
    },
    getCall: (id) => Promise.resolve(call({ id })),
    listCalls: () =>
      Promise.resolve({ items: options.listed ?? [], nextCursor: null, hasMore: false }),
    installationId: () => Promise.resolve('device-here'),
    loadMedia: () =>
      Promise.resolve({
        prepareCallDevices: h.prepare,
        initialSnapshot: INITIAL_CALL_MEDIA_SNAPSHOT,
        createRoom: (onChange, onLost) => {
          let current = INITIAL_CALL_MEDIA_SNAPSHOT;
          const room: PersonCallRoom = {
            get current() {
              return current;
            },
            connect: () => Promise.resolve(),
            disconnect: () => Promise.resolve(),
            setMicrophoneEnabled: () => Promise.resolve(),
            setCameraEnabled: () => Promise.resolve(),
            setScreenSharing: () => Promise.resolve(),
            switchDevice: () => Promise.resolve(),
            resumeAudio: () => Promise.resolve(),
          };
          h.rooms.push({
            room,
            push: (snapshot) => {
              current = { ...current, ...snapshot };
              onChange(current);
            },
            lost: onLost,
          });
          return room;
        },
      }),
    tones: {
      start: (kind) => h.tones.push(`start:${kind}`),
      stop: () => h.tones.push('stop'),
    },
    setIncomingRingtone: (playing) => {
      h.ringtone.push(playing);
      return Promise.resolve();
    },
    emitRingAck: (callId) => {
      h.acks.push(callId);
    },
    isRealtimeConnected: () => true,
    invalidateCalls: vi.fn(),
    wakeLock: {
      want: (on) => {
        if (h.awake.at(-1) !== on) h.awake.push(on);
      },
    },
    window:
      options.window === true
        ? {
            setAlwaysOnTop: (on) => step(`top:${String(on)}`)(),
            setFullscreen: (on) => step(`fullscreen:${String(on)}`)(),
            isFullscreen: () => Promise.resolve(h.windowFullscreen),
            onResized: (listener) => {
              h.resized.add(listener);
              return () => h.resized.delete(listener);
            },
            show: step('show'),
            unminimize: step('unminimize'),
            focus: step('focus'),
            requestAttention: step('attention'),
            notify: () => Promise.resolve(),
          }
        : null,
    onFinished: () => {
      h.finished += 1;
    },
    errorMessage: (failure) => (failure instanceof Error ? failure.message : String(failure)),
    now: () => Date.now(),
  };
  return h;
}

const REQUEST = { calleeId: PEER.id, peer: PEER, kind: 'AUDIO' as const, token: 'key-1' };

let sessions: PersonCallSession[] = [];
function session(h: Harness, expectIncoming = false): PersonCallSession {
  const made = new PersonCallSession(h.ports, { expectIncoming });
  sessions.push(made);
  return made;
}

/** An incoming call answered here, its room connected and the other party in it. */
async function answeredAndConnected(h: Harness): Promise<PersonCallSession> {
  h.ports.getCall = (id) => Promise.resolve(call({ id, status: 'ACTIVE' }));
  const s = session(h);
  s.takeIncoming(call());
  await s.accept();
  h.rooms[0]?.push({ connection: 'connected', peerPresent: true });
  expect(s.state.phase).toBe('active');
  return s;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  for (const made of sessions) made.dispose();
  sessions = [];
  vi.useRealTimers();
});

describe('phaseFromMedia', () => {
  it.each<[CallPhase, Partial<CallMediaSnapshot>, boolean, CallPhase | null]>([
    ['connecting', { connection: 'reconnecting' }, false, 'reconnecting'],
    ['connecting', { connection: 'connected', peerPresent: true }, false, 'active'],
    ['connecting', { connection: 'connected', peerPresent: false }, false, 'connecting'],
    ['active', { connection: 'connected', peerPresent: false }, true, 'reconnecting'],
    ['active', { connection: 'connecting' }, true, 'reconnecting'],
    ['ended', { connection: 'connected', peerPresent: true }, true, null],
    ['error', { connection: 'reconnecting' }, true, null],
  ])('%s with %o (was active %s) gives %s', (phase, media, wasActive, expected) => {
    expect(phaseFromMedia(phase, { ...INITIAL_CALL_MEDIA_SNAPSHOT, ...media }, wasActive)).toBe(
      expected,
    );
  });
});

describe('nextPresentationMode', () => {
  it.each<[PresentationMode, CallPhase, CallKind, PresentationMode]>([
    ['windowed', 'incoming', 'AUDIO', 'ringing'],
    ['ringing', 'connecting', 'VIDEO', 'immersive'],
    ['ringing', 'connecting', 'AUDIO', 'windowed'],
    ['ringing', 'ended', 'AUDIO', 'immersive'],
    ['windowed', 'active', 'VIDEO', 'windowed'],
    ['immersive', 'ended', 'VIDEO', 'immersive'],
  ])('from %s, phase %s of a %s call gives %s', (mode, phase, kind, expected) => {
    expect(nextPresentationMode(mode, phase, kind)).toBe(expected);
  });
});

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

  it('a refused microphone places no call; the retry uses a new key', async () => {
    const h = harness();
    h.prepare.mockRejectedValueOnce(new Error('Mikrofonga ruxsat berilmadi'));
    const s = session(h);
    await s.startOutgoing(REQUEST);
    expect(s.state.phase).toBe('error');
    expect(s.state.failure).toBe('Mikrofonga ruxsat berilmadi');
    expect(h.startCall).not.toHaveBeenCalled();
    s.retry('key-2');
    await vi.waitFor(() => {
      expect(s.state.phase).toBe('outgoing');
    });
    expect(h.startCall).toHaveBeenCalledWith(expect.objectContaining({ idempotencyKey: 'key-2' }));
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
    await s.hangUp();
    answer(withMedia(call({ id: 'key-1' })));
    await start;
    expect(h.actions).toEqual([['key-1', 'cancel']]);
    expect(s.state.phase).toBe('ended');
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

describe('PersonCallSession, incoming', () => {
  it('takes "call.incoming" only while idle, acknowledges it and rings', () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    expect(s.state.phase).toBe('incoming');
    expect(h.acks).toEqual(['call-1']);
    expect(h.tones).toContain('start:incoming');
    s.takeIncoming(call({ id: 'call-2' }));
    expect(s.state.call?.id).toBe('call-1');
  });

  it.each<[string, Partial<Call>]>([
    ['placed by the viewer on another device', { viewer: { role: 'CALLER', actions: ['CANCEL'] } }],
    ['no longer ringing', { status: 'ACTIVE' }],
  ])('a "call.incoming" of a call %s offers no answer', (_, change) => {
    const h = harness();
    const s = session(h);
    s.onIncoming(call(change));
    expect(s.state.phase).toBe('idle');
    expect(h.acks).toEqual([]);
  });

  it('unanswered for 60 s ends with "Javob berilmadi", sends no decline, and closes the window', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await vi.advanceTimersByTimeAsync(RINGING_GIVE_UP_MS);
    expect(s.state.phase).toBe('ended');
    expect(s.state.endText).toBe(PERSON_CALL_TEXTS.unanswered);
    expect(h.actions).toEqual([]);
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_END_IN_WINDOW_MS);
    expect(h.finished).toBe(1);
  });

  it('re-reads the ringing call every 4 s and ends when the service ended it', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    h.ports.getCall = (id) =>
      Promise.resolve(call({ id, status: 'ENDED', endReason: 'CANCELLED' }));
    await vi.advanceTimersByTimeAsync(RINGING_REFRESH_MS);
    expect(s.state.phase).toBe('ended');
    expect(s.state.endText).toBe("Javobsiz qo'ng'iroq");
  });

  it.each<[string, string, boolean]>([
    ['another device', 'device-phone', true],
    ['this installation', 'device-here', false],
  ])('"call.claimed" by %s ends the ringing: %s', async (_, deviceId, ends) => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(h.actions).toEqual([]);
    });
    await Promise.resolve();
    s.onClaimed('call-1', deviceId);
    expect(s.state.phase).toBe(ends ? 'ended' : 'incoming');
    if (ends) expect(s.state.endText).toBe(PERSON_CALL_TEXTS.claimed);
  });

  it('declining ends locally, then sends "decline"', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    await s.decline();
    expect(s.state.endText).toBe(PERSON_CALL_TEXTS.declined);
    expect(h.actions).toEqual([['call-1', 'decline']]);
  });

  it('accepting goes connecting and beats the heart at once and every 15 s', async () => {
    const h = harness();
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    expect(s.state.phase).toBe('connecting');
    expect(h.actions).toEqual([['call-1', 'heartbeat']]);
    await vi.advanceTimersByTimeAsync(HEARTBEAT_MS);
    expect(h.actions).toEqual([
      ['call-1', 'heartbeat'],
      ['call-1', 'heartbeat'],
    ]);
  });

  it('a failed accept while the call still rings returns to ringing with the message', async () => {
    const h = harness();
    h.ports.acceptCall = () => Promise.reject(new Error('Server band'));
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    expect(s.state.phase).toBe('incoming');
    expect(s.state.failure).toBe('Server band');
    expect(s.state.busy).toBe(false);
  });

  it('the other party absent for 30 s fails with "Suhbatdosh qayta ulanmadi"', async () => {
    const h = harness();
    const s = await answeredAndConnected(h);
    h.rooms[0]?.push({ peerPresent: false });
    expect(s.state.phase).toBe('reconnecting');
    await vi.advanceTimersByTimeAsync(PEER_ABSENT_MS);
    expect(s.state.phase).toBe('error');
    expect(s.state.failure).toBe(PERSON_CALL_TEXTS.peerGone);
    expect(h.actions.at(-1)).toEqual(['call-1', 'hangup']);
  });

  it.each<[string, (h: Harness) => void]>([
    [
      'the other party stayed away',
      (h) => {
        h.rooms[0]?.push({ peerPresent: false });
      },
    ],
    [
      'the media room was lost',
      (h) => {
        h.rooms[0]?.lost();
      },
    ],
  ])('a call that failed because %s beats no more and hangs up only once', async (_, failing) => {
    const h = harness();
    const s = await answeredAndConnected(h);
    failing(h);
    await vi.advanceTimersByTimeAsync(PEER_ABSENT_MS);
    expect(s.state.phase).toBe('error');
    const failedAt = h.actions.length;
    expect(h.actions.at(-1)).toEqual(['call-1', 'hangup']);
    // The error screen stays until the user acts: a minute of it sends nothing more.
    await vi.advanceTimersByTimeAsync(2 * PEER_ABSENT_MS);
    expect(h.actions.slice(failedAt)).toEqual([]);
    expect(s.state.phase).toBe('error');
    expect(s.state.elapsedSeconds).toBe(0);
  });

  it('an expect-incoming window with no ringing call stops the ringtone and finishes', async () => {
    const h = harness({ window: true });
    const s = session(h, true);
    await s.refresh();
    expect(h.ringtone).toEqual([false]);
    expect(h.finished).toBe(1);
  });

  it('an expect-incoming window takes the ringing call it finds', async () => {
    const h = harness({
      window: true,
      listed: [call({ viewer: { role: 'CALLER', actions: [] } }), call({ id: 'call-9' })],
    });
    const s = session(h, true);
    await s.refresh();
    expect(s.state.call?.id).toBe('call-9');
    expect(h.finished).toBe(0);
  });
});

describe('PersonCallSession, a second call during a call', () => {
  const second = call({ id: 'call-2', peer: { ...PEER, id: 'u-jasur', displayName: 'Jasur' } });

  it('does not ring over the call: no tone, no acknowledgement, only the notice', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    h.tones.length = 0;
    h.ringtone.length = 0;
    s.onIncoming(second);
    expect(s.state).toMatchObject({ phase: 'connecting', notice: waitingCallNotice('Jasur') });
    expect(s.state.call?.id).toBe('call-1');
    expect(h.acks).toEqual(['call-1']);
    expect(h.tones).toEqual([]);
    expect(h.ringtone).toEqual([]);
    // Its end takes the notice away.
    s.onEnded({ ...second, status: 'ENDED', endReason: 'MISSED' });
    expect(s.state.notice).toBeNull();
  });

  it('in a page, is taken once the call ended if it still rings', async () => {
    const h = harness({ listed: [second] });
    const s = session(h);
    s.takeIncoming(call());
    await s.accept();
    s.onIncoming(second);
    await s.hangUp();
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_END_IN_PAGE_MS);
    expect(s.state.phase).toBe('incoming');
    expect(s.state.call?.id).toBe('call-2');
    expect(h.acks).toEqual(['call-1', 'call-2']);
  });
});

describe('PersonCallSession keeps the screen awake', () => {
  it.each<[string, (s: PersonCallSession) => Promise<void> | void, boolean]>([
    [
      'while a call rings for the viewer',
      (s) => {
        s.takeIncoming(call());
      },
      true,
    ],
    [
      'not once the viewer declined',
      async (s) => {
        s.takeIncoming(call());
        await s.decline();
      },
      false,
    ],
    [
      'while an accepted call runs',
      async (s) => {
        s.takeIncoming(call());
        await s.accept();
      },
      true,
    ],
    [
      'not after a hang-up of a running call',
      async (s) => {
        s.takeIncoming(call());
        await s.accept();
        await s.hangUp();
      },
      false,
    ],
    [
      'not for the caller while the callee is rung',
      async (s) => {
        s.takeRequest(REQUEST, false);
        await vi.waitFor(() => {
          expect(s.state.phase).toBe('outgoing');
        });
      },
      false,
    ],
    [
      'not after the view went away while ringing',
      (s) => {
        s.takeIncoming(call());
        s.dispose();
      },
      false,
    ],
  ])('%s', async (_, steps, awake) => {
    const h = harness();
    const s = session(h);
    await steps(s);
    expect(h.awake.at(-1) ?? false).toBe(awake);
  });
});

describe('PersonCallSession in its window', () => {
  it('rings with the native ringtone and stops it again when the ringing ends', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    expect(h.ringtone).toEqual([true]);
    await vi.advanceTimersByTimeAsync(0);
    // Native window mode plays no synthesised tone while the native one works.
    expect(h.tones).not.toContain('start:incoming');
    await s.decline();
    expect(h.ringtone).toEqual([true, false]);
  });

  it('a ringtone start answered after the ringing ended is followed by another stop', async () => {
    const h = harness({ window: true });
    let started: () => void = () => undefined;
    h.ports.setIncomingRingtone = (playing) => {
      h.ringtone.push(playing);
      return playing ? new Promise((resolve) => (started = resolve)) : Promise.resolve();
    };
    const s = session(h);
    s.takeIncoming(call());
    await s.decline();
    started();
    await vi.waitFor(() => {
      expect(h.ringtone).toEqual([true, false, false]);
    });
  });

  it('falls back to the synthesised tone when the native ringtone fails', async () => {
    const h = harness({ window: true });
    h.ports.setIncomingRingtone = (playing) =>
      playing ? Promise.reject(new Error('no sound')) : Promise.resolve();
    const s = session(h);
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(h.tones).toContain('start:incoming');
    });
  });

  it.each<[string, CallKind, string[]]>([
    ['a video call stays fullscreen without on-top', 'VIDEO', ['top:false']],
    ['an audio call returns to the window', 'AUDIO', ['top:false', 'fullscreen:false']],
  ])('ringing presents the window; accepting %s', async (_, kind, after) => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call({ kind }));
    await vi.waitFor(() => {
      expect(h.windowSteps).toContain('attention');
    });
    // In this order; the incoming step's own show and unminimize may come in between.
    const ringing = ['top:true', 'fullscreen:true', 'show', 'unminimize', 'focus', 'attention'];
    let at = 0;
    for (const name of h.windowSteps) if (name === ringing[at]) at += 1;
    expect(at).toBe(ringing.length);
    h.windowSteps.length = 0;
    await s.accept();
    await vi.waitFor(() => {
      expect(h.windowSteps).toEqual(after);
    });
  });

  it('follows the fullscreen state the window manager sets, from the resize events', async () => {
    const h = harness({ window: true });
    const s = session(h);
    const stopFollowing = s.followFullscreen();
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(s.state.fullscreen).toBe(true);
    });
    h.windowFullscreen = false;
    for (const listener of h.resized) listener();
    await vi.waitFor(() => {
      expect(s.state.fullscreen).toBe(false);
    });
    h.windowFullscreen = true;
    for (const listener of h.resized) listener();
    await vi.waitFor(() => {
      expect(s.state.fullscreen).toBe(true);
    });
    stopFollowing();
    expect(h.resized.size).toBe(0);
  });

  it('Escape leaves fullscreen while the call keeps ringing', async () => {
    const h = harness({ window: true });
    const s = session(h);
    s.takeIncoming(call());
    await vi.waitFor(() => {
      expect(h.windowSteps).toContain('attention');
    });
    h.windowSteps.length = 0;
    await s.leaveFullscreen();
    expect(h.windowSteps).toEqual(['top:false', 'fullscreen:false']);
    expect(s.state.phase).toBe('incoming');
  });

  it.each<[string, (s: PersonCallSession) => Promise<void> | void, boolean, CallActionWord | null]>(
    [
      ['idle', () => undefined, false, null],
      [
        'ringing',
        (s) => {
          s.takeIncoming(call());
        },
        true,
        'decline',
      ],
      [
        'in a call',
        async (s) => {
          s.takeIncoming(call());
          await s.accept();
        },
        true,
        'hangup',
      ],
      [
        'failed',
        async (s) => {
          s.takeIncoming(call());
          await s.accept();
          s.onEnded(call({ status: 'ENDED', endReason: 'FAILED' }));
        },
        false,
        null,
      ],
    ],
  )('a close request while %s is held: %s', async (_, arrange, held, action) => {
    const h = harness({ window: true });
    const s = session(h);
    await arrange(s);
    h.actions.length = 0;
    expect(s.handleCloseRequest()).toBe(held);
    expect(h.actions.map(([, word]) => word)).toEqual(action === null ? [] : [action]);
    if (held) {
      // Finished once the request settled; a second request is not held.
      await vi.waitFor(() => {
        expect(h.finished).toBe(1);
      });
      expect(s.handleCloseRequest()).toBe(false);
    }
  });

  it('a held close waits at most 1.8 s for a request that never answers', async () => {
    const h = harness({ window: true });
    h.ports.sendCallAction = () => new Promise(() => undefined);
    const s = session(h);
    s.takeIncoming(call());
    expect(s.handleCloseRequest()).toBe(true);
    await vi.advanceTimersByTimeAsync(1_799);
    expect(h.finished).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.finished).toBe(1);
  });
});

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
