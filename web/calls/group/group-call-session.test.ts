// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, networkUnavailable } from '../../service/api-error';
import type { GroupCall, GroupCallWithMedia } from '../../service/types';
import type { GroupCallRequest } from '../shared/call-requests';
import {
  GROUP_CALL_TEXTS,
  GROUP_CLOSE_LIMIT_MS,
  GROUP_HEARTBEAT_MS,
  GROUP_LEAVE_LIMIT_MS,
  GroupCallSession,
  type GroupCallPorts,
} from './group-call-session';
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from '../media/call-media-snapshot';
import type { PersonCallRoom } from '../shared/session-media';
import { holdPage } from '../shared/call-hold.test-support';
import { SETTLE_LIMIT_MS } from '../shared/call-window';
import { groupCallHold } from './group-call-hold';

class Refusal extends Error {
  constructor(readonly status: number) {
    super(`refused with ${String(status)}`);
  }
}

function groupCall(change: Partial<GroupCall> = {}): GroupCall {
  return {
    id: 'gc-1',
    conversationId: 'c-oila',
    kind: 'VIDEO',
    status: 'ACTIVE',
    startedBy: {
      id: 'u-viewer',
      username: 'viewer',
      displayName: 'Nodira',
      avatarUrl: null,
      isVerified: false,
      isSelf: true,
      profileStyle: null,
    },
    startedAt: '2026-12-14T09:00:00.000Z',
    endedAt: null,
    activeCount: 1,
    participants: [{ identity: 'u-viewer', handRaisedAt: null }],
    ...change,
  };
}

const GRANT = { provider: 'LIVEKIT', serverUrl: 'ws://room', participantToken: 't' };

function withMedia(call = groupCall()): GroupCallWithMedia {
  return { call, media: GRANT } as GroupCallWithMedia;
}

const START: GroupCallRequest = {
  action: 'start',
  conversationId: 'c-oila',
  name: 'Oila',
  kind: 'VIDEO',
  token: 't-1',
};
const JOIN: GroupCallRequest = {
  action: 'join',
  conversationId: 'c-oila',
  name: 'Oila',
  callId: 'gc-1',
  kind: 'AUDIO',
  token: 't-2',
};

let log: string[];
let finished: number;
let ports: GroupCallPorts;
let room: PersonCallRoom & {
  lost: () => void;
  /** Tells the session the room's next snapshot. */
  change: (snapshot: CallMediaSnapshot) => void;
};
let session: GroupCallSession;

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

beforeEach(() => {
  vi.useFakeTimers();
  log = [];
  finished = 0;
  room = {
    current: INITIAL_CALL_MEDIA_SNAPSHOT,
    lost: () => undefined,
    change: () => undefined,
    connect: vi.fn((_grant, kind, camera, choices) => {
      log.push(`connect ${String(kind)} camera:${String(camera)} ${JSON.stringify(choices)}`);
      return Promise.resolve();
    }),
    disconnect: vi.fn(() => {
      log.push('disconnect');
      return Promise.resolve();
    }),
    setMicrophoneEnabled: vi.fn(() => Promise.resolve()),
    setCameraEnabled: vi.fn(() => Promise.resolve()),
    setScreenSharing: vi.fn(() => Promise.resolve()),
    switchDevice: vi.fn(() => Promise.resolve()),
    resumeAudio: vi.fn(() => Promise.resolve()),
  };
  ports = {
    startGroupCall: vi.fn((conversationId: string, kind: string) => {
      log.push(`start ${conversationId} ${kind}`);
      return Promise.resolve(withMedia());
    }),
    joinGroupCall: vi.fn((callId: string) => {
      log.push(`join ${callId}`);
      return Promise.resolve(withMedia(groupCall({ kind: 'AUDIO' })));
    }),
    findGroupCall: vi.fn((conversationId: string) => {
      log.push(`find ${conversationId}`);
      return Promise.resolve(groupCall());
    }),
    viewerId: () => 'u-viewer',
    sendGroupCallAction: vi.fn((callId: string, action: string) => {
      log.push(`${action} ${callId}`);
      return Promise.resolve(groupCall());
    }),
    setGroupCallHandRaised: vi.fn((callId: string, raised: boolean) => {
      log.push(`hand ${callId} ${String(raised)}`);
      return Promise.resolve(
        groupCall({
          participants: [
            { identity: 'u-viewer', handRaisedAt: raised ? '2026-12-14T09:01:00.000Z' : null },
          ],
        }),
      );
    }),
    loadMedia: () => {
      log.push('load');
      return Promise.resolve({
        prepareCallDevices: (kind, checkMicrophone) => {
          log.push(`prepare ${kind} microphone:${String(checkMicrophone)}`);
          return Promise.resolve({ cameraAvailable: kind === 'VIDEO', notice: null });
        },
        createRoom: (onChange, onLost) => {
          room.lost = onLost;
          room.change = onChange;
          return room;
        },
        initialSnapshot: INITIAL_CALL_MEDIA_SNAPSHOT,
      });
    },
    notifyCue: (kind) => log.push(`cue ${kind}`),
    invalidateGroupCall: (conversationId) => log.push(`invalidate ${conversationId}`),
    hold: null,
    onFinished: () => {
      finished += 1;
    },
    errorMessage: (failure) => (failure instanceof Error ? failure.message : String(failure)),
    statusOf: (failure) => (failure instanceof Refusal ? failure.status : null),
  };
  session = new GroupCallSession(ports, INITIAL_CALL_MEDIA_SNAPSHOT);
});

afterEach(() => {
  session.dispose();
  vi.useRealTimers();
});

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

async function inCall(request: GroupCallRequest = START): Promise<void> {
  session.takeRequest(request);
  await session.join();
  log = [];
}

describe('GroupCallSession, the lobby and joining', () => {
  it.each([
    ['a video request turns the camera on', START, true],
    ['an audio request leaves it off', JOIN, false],
  ])('%s', (_name, request, camera) => {
    session.takeRequest(request);
    expect(session.snapshot()).toMatchObject({
      lobby: request,
      name: 'Oila',
      lobbyMicrophone: true,
      lobbyCamera: camera,
    });
  });

  it('drops a request while the lobby is open', () => {
    session.takeRequest(START);
    session.takeRequest(JOIN);
    expect(session.snapshot().lobby).toBe(START);
  });

  it('loads the media part, prepares the devices, starts, connects, then plays "joined"', async () => {
    session.takeRequest(START);
    await session.join();
    expect(log).toEqual([
      'load',
      'prepare VIDEO microphone:true',
      'start c-oila VIDEO',
      'invalidate c-oila',
      'connect VIDEO camera:true {"microphoneEnabled":true,"cameraEnabled":true}',
      'cue joined',
    ]);
    expect(session.snapshot()).toMatchObject({ busy: false, lobby: null, hasRoom: true });
  });

  it('prepares audio only, and skips the microphone check, as the lobby switches say', async () => {
    session.takeRequest(START);
    session.setLobbyCamera(false);
    session.setLobbyMicrophone(false);
    await session.join();
    expect(log).toContain('prepare AUDIO microphone:false');
    expect(log).toContain(
      'connect VIDEO camera:false {"microphoneEnabled":false,"cameraEnabled":false}',
    );
  });

  it('joins a running call by its id', async () => {
    session.takeRequest(JOIN);
    await session.join();
    expect(log).toContain('join gc-1');
    expect(log.filter((entry) => entry.startsWith('start'))).toEqual([]);
  });

  it('leaves at the service the call a superseded join obtained', async () => {
    const answer = deferred<GroupCallWithMedia>();
    ports.startGroupCall = () => answer.promise;
    session.takeRequest(START);
    const joining = session.join();
    await settle();
    const leaving = session.leave();
    answer.resolve(withMedia());
    await joining;
    await leaving;
    expect(log).toContain('leave gc-1');
    expect(log).not.toContain('cue joined');
    expect(session.snapshot().call).toBeNull();
  });

  it('shows a refused room, leaves the call it got and drops the room', async () => {
    room.connect = vi.fn(() => Promise.reject(new Error('Xonaga ulanib bo‘lmadi')));
    session.takeRequest(START);
    await session.join();
    expect(log).toEqual(expect.arrayContaining(['leave gc-1', 'disconnect']));
    expect(session.snapshot()).toMatchObject({
      error: 'Xonaga ulanib bo‘lmadi',
      call: null,
      hasRoom: false,
      busy: false,
    });
    expect(finished).toBe(0);
  });

  it('starts no call when the devices cannot be prepared', async () => {
    ports.loadMedia = () =>
      Promise.resolve({
        prepareCallDevices: () => Promise.reject(new Error('Mikrofonga ruxsat berilmadi')),
        createRoom: () => room,
        initialSnapshot: INITIAL_CALL_MEDIA_SNAPSHOT,
      });
    session.takeRequest(START);
    await session.join();
    expect(log.filter((entry) => entry.startsWith('start'))).toEqual([]);
    expect(session.snapshot().error).toBe('Mikrofonga ruxsat berilmadi');
  });

  it('keeps the call after an unexpected disconnect and says so', async () => {
    await inCall();
    room.lost();
    expect(session.snapshot()).toMatchObject({ error: GROUP_CALL_TEXTS.disconnected });
    expect(session.snapshot().call).not.toBeNull();
    expect(log).not.toContain('leave gc-1');
  });
});

describe('GroupCallSession, leaving and ending', () => {
  it('finishes after 2 s when the leave request hangs', async () => {
    await inCall();
    ports.sendGroupCallAction = vi.fn(() => new Promise<GroupCall>(() => undefined));
    const leaving = session.leave();
    await vi.advanceTimersByTimeAsync(GROUP_LEAVE_LIMIT_MS - 1);
    expect(finished).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    await leaving;
    expect(finished).toBe(1);
    expect(log).toEqual(['disconnect', 'cue left']);
  });

  it('leaves locally when the leave request fails', async () => {
    await inCall();
    ports.sendGroupCallAction = vi.fn(() => Promise.reject(new Error('Tarmoq yo‘q')));
    await session.leave();
    expect(finished).toBe(1);
    expect(session.snapshot()).toMatchObject({ call: null, error: null, busy: false });
  });

  it('keeps the viewer in the call when ending for everyone fails', async () => {
    await inCall();
    ports.sendGroupCallAction = vi.fn(() =>
      Promise.reject(new Error("Qo'ng'iroqni yakunlab bo'lmadi")),
    );
    await session.endForEveryone();
    expect(finished).toBe(0);
    expect(session.snapshot()).toMatchObject({
      error: "Qo'ng'iroqni yakunlab bo'lmadi",
      busy: false,
      hasRoom: true,
    });
    expect(session.snapshot().call?.id).toBe('gc-1');
  });

  it('sends "end" and finishes when ending for everyone', async () => {
    await inCall();
    await session.endForEveryone();
    expect(log).toEqual(['end gc-1', 'disconnect', 'cue left']);
    expect(finished).toBe(1);
  });

  it('holds the first close, leaves, and finishes within 3.5 s; a later close is not held', async () => {
    await inCall();
    ports.sendGroupCallAction = vi.fn((callId: string, action: string) => {
      log.push(`${action} ${callId}`);
      return new Promise<GroupCall>(() => undefined);
    });
    room.disconnect = vi.fn(() => new Promise<void>(() => undefined));
    expect(session.handleCloseRequest()).toBe(true);
    await vi.advanceTimersByTimeAsync(GROUP_CLOSE_LIMIT_MS - 1);
    expect(finished).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(finished).toBe(1);
    expect(log).toContain('leave gc-1');
    expect(session.handleCloseRequest()).toBe(false);
  });

  it('a quit leaves the call once, and a close that follows leaves nothing more', async () => {
    await inCall();
    await session.endOnQuit();
    expect(log.filter((line) => line.startsWith('leave'))).toEqual(['leave gc-1']);
    expect(session.handleCloseRequest()).toBe(false);
    await session.endOnQuit();
    await vi.advanceTimersByTimeAsync(GROUP_CLOSE_LIMIT_MS);
    expect(log.filter((line) => line.startsWith('leave'))).toEqual(['leave gc-1']);
  });

  it('a quit while a start is unanswered leaves the call the service counts the viewer in', async () => {
    const answer = deferred<GroupCallWithMedia>();
    ports.startGroupCall = () => answer.promise.then(() => Promise.reject(networkUnavailable()));
    session.takeRequest(START);
    void session.join();
    await settle();
    await session.endOnQuit();
    expect(log.filter((line) => /^(find|leave)/.test(line))).toEqual(['find c-oila', 'leave gc-1']);
  });

  it('a quit while the room still connects leaves the call once', async () => {
    const connected = deferred<undefined>();
    const connect = vi.fn(() => connected.promise);
    room.connect = connect;
    session.takeRequest(START);
    const joining = session.join();
    await vi.waitFor(() => {
      expect(connect).toHaveBeenCalled();
    });
    const quitting = session.endOnQuit();
    connected.resolve(undefined);
    await joining;
    await quitting;
    await vi.advanceTimersByTimeAsync(GROUP_CLOSE_LIMIT_MS);
    expect(log.filter((line) => line.startsWith('leave'))).toEqual(['leave gc-1']);
  });

  it('a quit answers within the one-to-one close wait when the leave request hangs', async () => {
    await inCall();
    ports.sendGroupCallAction = vi.fn(() => new Promise<GroupCall>(() => undefined));
    let answered = false;
    void session.endOnQuit().then(() => {
      answered = true;
    });
    await vi.advanceTimersByTimeAsync(SETTLE_LIMIT_MS - 1);
    expect(answered).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(answered).toBe(true);
  });

  it('closes from the lobby without asking the service anything', async () => {
    session.takeRequest(START);
    await session.leave();
    expect(finished).toBe(1);
    expect(log).toEqual([]);
  });
});

// A start or join whose answer never came may have counted the viewer in a call the client never
// learned: giving up looks the conversation's call up and leaves it, if the viewer is in it.
describe('GroupCallSession, giving up after an answer that never came', () => {
  const other = groupCall({ participants: [{ identity: 'u-other', handRaisedAt: null }] });
  it.each<[string, GroupCallRequest, Error, GroupCall | null, string[] | null]>([
    [
      'a lost start, the viewer in the call',
      START,
      networkUnavailable(),
      groupCall(),
      ['leave gc-1'],
    ],
    [
      'a 504 to a join, the viewer in the call',
      JOIN,
      new ApiError('x', 504),
      groupCall(),
      ['leave gc-1'],
    ],
    ['a lost start, the viewer not in the call', START, networkUnavailable(), other, []],
    ['a lost start, no call running', START, networkUnavailable(), null, []],
    ['a refused start', START, new ApiError('x', 403), groupCall(), null],
  ])('%s', async (_name, request, failure, running, left) => {
    ports.startGroupCall = () => Promise.reject(failure);
    ports.joinGroupCall = () => Promise.reject(failure);
    ports.findGroupCall = (conversationId) => {
      log.push(`find ${conversationId}`);
      return Promise.resolve(running);
    };
    session.takeRequest(request);
    await session.join();
    expect(session.snapshot().call).toBeNull();
    expect(session.snapshot().error).not.toBeNull();
    log = [];
    await session.leave();
    expect(log.filter((line) => !line.startsWith('cue'))).toEqual(
      left === null ? [] : ['find c-oila', ...left],
    );
    expect(finished).toBe(1);
  });

  it('a start answered on its retry leaves that call only', async () => {
    ports.startGroupCall = vi
      .fn<GroupCallPorts['startGroupCall']>()
      .mockRejectedValueOnce(networkUnavailable())
      .mockResolvedValue(withMedia());
    session.takeRequest(START);
    await session.join();
    session.takeRequest(START);
    await session.join();
    log = [];
    await session.leave();
    expect(log).toEqual(['leave gc-1', 'disconnect', 'cue left']);
  });
});

describe('GroupCallSession, keep-alive', () => {
  it('sends the first heartbeat 15 s after the call became active', async () => {
    await inCall();
    await vi.advanceTimersByTimeAsync(GROUP_HEARTBEAT_MS - 1);
    expect(log).not.toContain('heartbeat gc-1');
    await vi.advanceTimersByTimeAsync(1);
    expect(log).toContain('heartbeat gc-1');
  });

  it.each([
    [403, true],
    [404, true],
    [409, true],
    [500, false],
    [0, false],
  ])('a heartbeat refused with %i leaves: %s', async (status, leaves) => {
    await inCall();
    ports.sendGroupCallAction = vi.fn((callId: string, action: string) => {
      log.push(`${action} ${callId}`);
      return action === 'heartbeat'
        ? Promise.reject(new Refusal(status))
        : Promise.resolve(groupCall());
    });
    await vi.advanceTimersByTimeAsync(GROUP_HEARTBEAT_MS);
    expect(finished).toBe(leaves ? 1 : 0);
    expect(session.snapshot().error).toBe(leaves ? null : GROUP_CALL_TEXTS.heartbeatFailed);
  });

  it('leaves, with no leave request, when a heartbeat answers that the call ended', async () => {
    await inCall();
    ports.sendGroupCallAction = vi.fn((callId: string, action: string) => {
      log.push(`${action} ${callId}`);
      return Promise.resolve(groupCall({ status: 'ENDED' }));
    });
    await vi.advanceTimersByTimeAsync(GROUP_HEARTBEAT_MS);
    expect(finished).toBe(1);
    expect(log).not.toContain('leave gc-1');
  });
});

describe('GroupCallSession, real-time events', () => {
  it.each([
    ['another conversation', 'c-other', 'gc-1'],
    ['another call', 'c-oila', 'gc-2'],
  ])('ignores an event of %s', async (_name, conversationId, callId) => {
    await inCall();
    session.onRealtime({ conversationId, call: groupCall({ id: callId, activeCount: 5 }) });
    expect(session.snapshot().call?.activeCount).toBe(1);
  });

  it('stores the participants of the current call', async () => {
    await inCall();
    session.onRealtime({ conversationId: 'c-oila', call: groupCall({ activeCount: 3 }) });
    expect(session.snapshot().call?.activeCount).toBe(3);
    expect(log).toEqual(['invalidate c-oila']);
  });

  it('ends the viewer’s part with no request when the call ended', async () => {
    await inCall();
    session.onRealtime({ conversationId: 'c-oila', call: groupCall({ status: 'ENDED' }) });
    await settle();
    expect(finished).toBe(1);
    expect(log).not.toContain('leave gc-1');
  });
});

describe('GroupCallSession, the hand', () => {
  it('raises and lowers the hand and stores the answer', async () => {
    await inCall();
    await session.toggleHand(false);
    expect(log).toEqual(['hand gc-1 true', 'invalidate c-oila']);
    expect(session.snapshot().call?.participants[0]?.handRaisedAt).not.toBeNull();
    await session.toggleHand(true);
    expect(log.slice(2)).toEqual(['hand gc-1 false', 'invalidate c-oila']);
    expect(session.snapshot().call?.participants[0]?.handRaisedAt).toBeNull();
  });
});

describe('GroupCallSession, one control at a time', () => {
  it('marks the session busy while a control runs and drops a second press meanwhile', async () => {
    await inCall();
    const camera = deferred<undefined>();
    room.setCameraEnabled = vi.fn(() => camera.promise);
    const share = vi.fn(() => Promise.resolve());
    room.setScreenSharing = share;
    const first = session.mediaControl((r) => r.setCameraEnabled(true));
    expect(session.snapshot().busy).toBe(true);
    void session.mediaControl((r) => r.setScreenSharing(true));
    void session.toggleHand(false);
    camera.resolve(undefined);
    await first;
    expect(share).not.toHaveBeenCalled();
    expect(log.filter((entry) => entry.startsWith('hand'))).toEqual([]);
    expect(session.snapshot().busy).toBe(false);
  });

  it('marks the session busy while the hand request runs and drops a control meanwhile', async () => {
    await inCall();
    const answer = deferred<GroupCall>();
    const raise = vi.fn(() => answer.promise);
    ports.setGroupCallHandRaised = raise;
    const microphone = vi.fn(() => Promise.resolve());
    room.setMicrophoneEnabled = microphone;
    const hand = session.toggleHand(false);
    expect(session.snapshot().busy).toBe(true);
    void session.toggleHand(false);
    void session.mediaControl((r) => r.setMicrophoneEnabled(false));
    answer.resolve(groupCall());
    await hand;
    expect(raise).toHaveBeenCalledTimes(1);
    expect(microphone).not.toHaveBeenCalled();
    expect(session.snapshot().busy).toBe(false);
  });

  it('clears busy after a failed control and shows its message', async () => {
    await inCall();
    room.setScreenSharing = vi.fn(() => Promise.reject(new Error('Ekran ulashib bo‘lmadi')));
    await session.mediaControl((r) => r.setScreenSharing(true));
    expect(session.snapshot()).toMatchObject({ busy: false, error: 'Ekran ulashib bo‘lmadi' });
  });

  it('a control that ends during a leave does not clear the leave’s busy', async () => {
    await inCall();
    const camera = deferred<undefined>();
    room.setCameraEnabled = vi.fn(() => camera.promise);
    const leaveAnswer = deferred<GroupCall>();
    ports.sendGroupCallAction = vi.fn(() => leaveAnswer.promise);
    const control = session.mediaControl((r) => r.setCameraEnabled(true));
    const leaving = session.leave();
    camera.resolve(undefined);
    await control;
    expect(session.snapshot().busy).toBe(true);
    leaveAnswer.resolve(groupCall({ status: 'ENDED' }));
    await leaving;
    expect(session.snapshot().busy).toBe(false);
    expect(finished).toBe(1);
  });
});

describe('GroupCallSession, its window brought back after the page process ended', () => {
  /** The window's first page in the call with its camera off, and the page that comes back. */
  async function pageBack(): Promise<{ reports: (string | null)[] }> {
    const page = holdPage();
    ports.hold = groupCallHold(page.storage, page.report);
    session.takeRequest(START);
    session.setLobbyCamera(false);
    await session.join();
    expect(page.reports).toEqual(['gc-1']);
    // Nothing of the first page runs on; its end is no leave.
    session.dispose();
    log = [];
    session = new GroupCallSession(ports, INITIAL_CALL_MEDIA_SNAPSHOT);
    // The window's address asks for the start again, as it did the first time.
    session.takeRequest({ ...START, token: 't-3' });
    await settle();
    return page;
  }

  it('joins the call it was in again with the same devices, with no lobby and no second start', async () => {
    const page = await pageBack();
    expect(log).toEqual([
      'load',
      'prepare AUDIO microphone:true',
      'join gc-1',
      'invalidate c-oila',
      'connect AUDIO camera:false {"microphoneEnabled":true,"cameraEnabled":false}',
      'cue joined',
    ]);
    expect(session.snapshot()).toMatchObject({ lobby: null, busy: false, hasRoom: true });
    await session.leave();
    expect(page.reports.at(-1)).toBeNull();
  });

  it('the hold follows the devices turned on and off, and the page comes back with them', async () => {
    const page = holdPage();
    const hold = groupCallHold(page.storage, page.report);
    ports.hold = hold;
    session.takeRequest(START);
    await session.join();
    expect(hold.read()).toMatchObject({ microphoneEnabled: true, cameraEnabled: true });
    const connected = { ...INITIAL_CALL_MEDIA_SNAPSHOT, connection: 'connected' as const };
    const steps: [Partial<CallMediaSnapshot>, [boolean, boolean, boolean]][] = [
      [{ microphoneEnabled: false, cameraEnabled: true }, [false, true, false]],
      [{ microphoneEnabled: false, cameraEnabled: false }, [false, false, false]],
      [
        { microphoneEnabled: false, cameraEnabled: false, screenSharing: true },
        [false, false, true],
      ],
    ];
    for (const [media, [microphoneEnabled, cameraEnabled, screenSharing]] of steps) {
      room.change({ ...connected, ...media });
      expect(hold.read()).toMatchObject({ microphoneEnabled, cameraEnabled, screenSharing });
    }
    session.dispose();
    log = [];
    const share = vi.fn((on: boolean) => {
      log.push(`share ${String(on)}`);
      return Promise.resolve();
    });
    room.setScreenSharing = share;
    session = new GroupCallSession(ports, INITIAL_CALL_MEDIA_SNAPSHOT);
    session.takeRequest({ ...START, token: 't-3' });
    await settle();
    expect(log).toContain(
      'connect AUDIO camera:false {"microphoneEnabled":false,"cameraEnabled":false}',
    );
    // The screen is asked for again once the room is joined.
    expect(share).toHaveBeenCalledWith(true);
  });

  it('finishes when the call cannot be joined again, leaving it to the main window', async () => {
    ports.joinGroupCall = () => Promise.reject(new Refusal(404));
    const page = await pageBack();
    expect(finished).toBe(1);
    expect(log.filter((entry) => entry.startsWith('leave'))).toEqual([]);
    expect(page.reports).toEqual(['gc-1']);
  });
});
