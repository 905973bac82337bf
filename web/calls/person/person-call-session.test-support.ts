// Test support: a one-to-one call session over fake ports that record what the session asked of
// them, for the session's tests by phase.
import { afterEach, beforeEach, expect, vi } from 'vitest';
import type { CallActionWord } from '../../service/endpoints/calls';
import type { Call, CallKind, CallWithMedia, UserSummary } from '../../service/types';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from '../media/call-media-snapshot';
import { holdPage, type HoldPage } from '../shared/call-hold.test-support';
import { personCallOf } from './person-call-fixture.test-support';
import { personCallHold } from './person-call-hold';
import type { PersonCallPorts } from './person-call-ports';
import type { PersonCallMedia, PersonCallRoom } from '../shared/session-media';
import { PersonCallSession } from './person-call-session';

export const PEER: UserSummary = {
  id: 'user-dilnoza',
  username: 'dilnoza',
  displayName: 'Dilnoza Karimova',
  avatarUrl: null,
  isVerified: false,
  isSelf: false,
};

export function call(change: Partial<Call> = {}): Call {
  return personCallOf(PEER, change);
}

const GRANT = {
  provider: 'LIVEKIT',
  serverUrl: 'wss://media.tavlo.uz',
  participantToken: 't',
} as const;

export function withMedia(c: Call): CallWithMedia {
  return { call: c, media: GRANT };
}

export interface Harness {
  ports: PersonCallPorts;
  actions: [string, CallActionWord][];
  acks: string[];
  ringtone: boolean[];
  tones: string[];
  windowSteps: string[];
  /** The wake lock's wanted state at each change. */
  awake: boolean[];
  finished: number;
  rooms: {
    room: PersonCallRoom;
    /** The devices the room was connected with. */
    choices: Parameters<PersonCallRoom['connect']>[3] | null;
    push(snapshot: Partial<CallMediaSnapshot>): void;
    lost(): void;
  }[];
  /** The window's fullscreen state as the shell answers it, and its resize listeners. */
  windowFullscreen: boolean;
  resized: Set<() => void>;
  /** The call window's page storage, where its hold outlives a session (window harnesses only). */
  page: HoldPage;
  startCall: ReturnType<typeof vi.fn<PersonCallPorts['startCall']>>;
  prepare: ReturnType<typeof vi.fn<PersonCallMedia['prepareCallDevices']>>;
}

export function harness(
  options: { window?: boolean; listed?: Call[]; page?: HoldPage } = {},
): Harness {
  const h: Harness = {
    page: options.page ?? holdPage(),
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
          const push = (snapshot: Partial<CallMediaSnapshot>) => {
            current = { ...current, ...snapshot };
            onChange(current);
          };
          let connectedWith: Harness['rooms'][number]['choices'] = null;
          // A device turned on or off shows in the room's next snapshot, as the real room's does.
          const turn = (change: Partial<CallMediaSnapshot>) => {
            push(change);
            return Promise.resolve();
          };
          const room: PersonCallRoom = {
            get current() {
              return current;
            },
            connect: (_grant, _kind, _cameraAvailable, choices) => {
              connectedWith = choices ?? null;
              current = {
                ...current,
                microphoneEnabled: choices?.microphoneEnabled ?? true,
                cameraEnabled: choices?.cameraEnabled ?? true,
              };
              return Promise.resolve();
            },
            disconnect: () => Promise.resolve(),
            setMicrophoneEnabled: (on) => turn({ microphoneEnabled: on }),
            setCameraEnabled: (on) => turn({ cameraEnabled: on }),
            setScreenSharing: (on) => turn({ screenSharing: on }),
            switchDevice: () => Promise.resolve(),
            resumeAudio: () => Promise.resolve(),
          };
          h.rooms.push({
            room,
            get choices() {
              return connectedWith;
            },
            push,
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
    hold: options.window === true ? personCallHold(h.page.storage, h.page.report) : null,
    onFinished: () => {
      h.finished += 1;
    },
    errorMessage: (failure) => (failure instanceof Error ? failure.message : String(failure)),
    now: () => Date.now(),
  };
  return h;
}

export const REQUEST = { calleeId: PEER.id, peer: PEER, kind: 'AUDIO' as const, token: 'key-1' };

let sessions: PersonCallSession[] = [];
export function session(h: Harness, expectIncoming = false): PersonCallSession {
  const made = new PersonCallSession(h.ports, { expectIncoming });
  sessions.push(made);
  return made;
}

/** An incoming call answered here, its room connected and the other party in it. */
export async function answeredAndConnected(h: Harness): Promise<PersonCallSession> {
  h.ports.getCall = (id) => Promise.resolve(call({ id, status: 'ACTIVE' }));
  const s = session(h);
  s.takeIncoming(call());
  await s.accept();
  h.rooms[0]?.push({ connection: 'connected', peerPresent: true });
  expect(s.state.phase).toBe('active');
  return s;
}

/** Ends the sessions a test made, so none of their timers outlives it. */
export function disposeSessions(): void {
  for (const made of sessions) made.dispose();
  sessions = [];
}

/** Where every session case's clock starts: a fixed instant, so a case means the same at any hour. */
export const SESSION_START = '2026-12-17T09:05:00Z';

/** The timers every session test runs on, and the sessions it made ended after each case. */
export function withSessionTimers(): void {
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date(SESSION_START) });
  });
  afterEach(() => {
    disposeSessions();
    vi.useRealTimers();
  });
}
