import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import { NOTIFICATION_COMMANDS } from '../../service/native/notifications';
import { RINGTONE_COMMAND } from '../../service/native/ringtone';
import {
  WEBVIEW_WINDOW_COMMANDS as W,
  WINDOW_DESTROYED_EVENT,
  WINDOW_HOLDS_CHANGED_EVENT,
} from '../../service/native/webview-window';
import { dispatchRealtime, setRealtimeSocket, type RealtimeSocket } from '../../service/realtime';
import type { Call } from '../../service/types';
import { CALL_ENDED_REPORT, reportCallEnded } from './call-ended-report';
import { countDestroyedListeners } from '../shared/destroyed-listeners.test-support';
import { installShellHolds, type ShellHolds } from '../shared/shell-holds.test-support';
import { personCallOf } from './person-call-fixture.test-support';
import { personCallHold } from './person-call-hold';
import { personCallRequestStore } from '../shared/call-requests';
import {
  CALL_WINDOW_FAILED_TEXT,
  CALL_WINDOW_VISIBLE_WITHIN_MS,
  PersonCallWindowDriver,
  WAITING_CALL_TEXT,
} from './person-call-window-driver';

const listed = vi.hoisted(() => ({
  calls: [] as unknown[],
  asked: 0,
  // While set, the list is answered only once it settles.
  gate: null as Promise<void> | null,
}));
// The service's side of a call the main window ends: the call as read, and the actions sent.
const service = vi.hoisted(() => ({
  latest: null as Call | null,
  sent: [] as [string, string][],
}));

vi.mock('../../service/endpoints/calls', () => ({
  listCalls: async () => {
    listed.asked += 1;
    if (listed.gate !== null) await listed.gate;
    return { items: listed.calls, nextCursor: null, hasMore: false };
  },
  getCall: () => Promise.resolve(service.latest),
  sendCallAction: (callId: string, action: string) => {
    service.sent.push([callId, action]);
    const ended = { ...service.latest, status: 'ENDED' };
    const endReason = action === 'cancel' ? 'CANCELLED' : 'COMPLETED';
    return Promise.resolve({ ...ended, endReason });
  },
}));

const PEER = {
  id: 'user-jasur',
  username: 'jasur',
  displayName: 'Jasur Toshmatov',
  avatarUrl: null,
  isVerified: true,
  isSelf: false,
  profileStyle: 'ocean',
};

function call(change: Partial<Call> = {}): Call {
  return personCallOf(PEER, { id: 'call-7', conversationId: 'conv-7', kind: 'VIDEO', ...change });
}

let shell: FakeShell;
let windows: string[];
let visible: boolean;
let emitted: [string, unknown][];
let driver: PersonCallWindowDriver;
let stop: () => void;

let seen = 0;

// Later assertions read only the calls made after this.
function forget(): void {
  seen = shell.calls.length;
}

function recent() {
  return shell.calls.slice(seen);
}

function commands(): string[] {
  return recent().map((c) => c.command);
}

function callsOf(command: string) {
  return recent().filter((c) => c.command === command);
}

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  // The main page's own record of the held call lives here; each case starts without one.
  window.sessionStorage.clear();
  listed.calls = [];
  listed.asked = 0;
  listed.gate = null;
  service.latest = null;
  service.sent = [];
  seen = 0;
  windows = ['main'];
  visible = false;
  emitted = [];
  shell = installFakeShell();
  shell.on(W.allWindows, () => [...windows]);
  shell.on(W.create, (args) => {
    const options = args.options as { label: string };
    if (windows.includes(options.label)) {
      throw new NativeFailure(`a window with the label \`${options.label}\` already exists`);
    }
    windows.push(options.label);
    return { label: options.label };
  });
  for (const command of [W.show, W.setFocus, W.close, W.unminimize, RINGTONE_COMMAND]) {
    shell.on(command, () => null);
  }
  shell.on(W.isVisible, () => visible);
  shell.on(NOTIFICATION_COMMANDS.isPermissionGranted, () => true);
  shell.on(NOTIFICATION_COMMANDS.notify, () => null);
  const socket = {
    connected: true,
    emit: (event: string, payload: unknown) => {
      emitted.push([event, payload]);
    },
  } as unknown as RealtimeSocket;
  setRealtimeSocket(socket);
  driver = new PersonCallWindowDriver();
  stop = driver.start();
});

afterEach(() => {
  stop();
  setRealtimeSocket(null);
  personCallRequestStore.setState({ request: null });
  shell.remove();
  vi.useRealTimers();
});

describe('PersonCallWindowDriver, incoming calls', () => {
  it('rings, acknowledges, then opens the window hidden, fullscreen and on top', async () => {
    await settle();
    forget();
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    // First whether a call window runs, then the ring.
    expect(commands().slice(0, 5)).toEqual([
      W.allWindows,
      W.allWindows,
      RINGTONE_COMMAND,
      W.allWindows,
      W.create,
    ]);
    expect(callsOf(RINGTONE_COMMAND)[0]?.args).toEqual({ playing: true });
    expect(emitted).toEqual([['call.ring_ack', { callId: 'call-7' }]]);
    expect(callsOf(W.create)[0]?.args).toEqual({
      options: {
        label: 'person-call',
        url: '/?callWindow=person',
        title: "Tavlo · Qo'ng'iroq",
        width: 900,
        height: 690,
        minWidth: 460,
        minHeight: 500,
        center: true,
        resizable: true,
        backgroundColor: '#0d101a',
        visible: false,
        fullscreen: true,
        alwaysOnTop: true,
      },
    });
    expect(driver.snapshot()).toEqual({ windowOpen: true, opening: false, error: null });
  });

  it.each([
    [
      'placed by the viewer on another device',
      call({ viewer: { role: 'CALLER', actions: ['CANCEL'] } }),
    ],
    ['no longer ringing', call({ status: 'ACTIVE' })],
    ['not a call', { call: 'call-7' }],
  ])('a "call.incoming" %s neither rings nor opens', async (_, payload) => {
    await settle();
    forget();
    dispatchRealtime('call.incoming', 'call' in payload ? payload : { call: payload });
    await settle();
    expect(commands()).toEqual([]);
    expect(emitted).toEqual([]);
  });

  it('gives up on a window that did not show itself within 8 s', async () => {
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    forget();
    await vi.advanceTimersByTimeAsync(CALL_WINDOW_VISIBLE_WITHIN_MS);
    expect(commands()).toEqual([
      W.isVisible,
      RINGTONE_COMMAND,
      W.close,
      W.show,
      W.unminimize,
      W.setFocus,
    ]);
    expect(callsOf(RINGTONE_COMMAND)[0]?.args).toEqual({ playing: false });
    expect(callsOf(W.close)[0]?.args).toEqual({ label: 'person-call' });
    expect(driver.snapshot().error).toBe(CALL_WINDOW_FAILED_TEXT);
  });

  it('leaves a window alone that showed itself in time', async () => {
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    visible = true;
    forget();
    await vi.advanceTimersByTimeAsync(CALL_WINDOW_VISIBLE_WITHIN_MS);
    expect(commands()).toEqual([W.isVisible]);
    expect(driver.snapshot().error).toBeNull();
  });

  it.each([
    ['call.ended', { call: call({ status: 'ENDED', endReason: 'CANCELLED' }) }, true],
    ['call.claimed', { callId: 'call-7', acceptedDeviceId: 'phone' }, true],
    ['call.claimed', { callId: 'call-other', acceptedDeviceId: 'phone' }, false],
  ])('%s %o stops the ringtone only for the rung call', async (event, payload, stops) => {
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    forget();
    dispatchRealtime(event, payload);
    await settle();
    expect(callsOf(RINGTONE_COMMAND).map((c) => c.args)).toEqual(stops ? [{ playing: false }] : []);
  });

  it.each([
    ['the one-to-one call window', 'person-call', []],
    ['a group call window', 'group-call', [NOTIFICATION_COMMANDS.notify]],
  ])(
    'a call while %s runs neither rings, nor acknowledges, nor brings a window forward',
    async (_, label, notices) => {
      windows.push(label);
      await settle();
      forget();
      dispatchRealtime('call.incoming', { call: call({ id: 'call-8' }) });
      await settle();
      expect(commands().filter((c) => c !== NOTIFICATION_COMMANDS.isPermissionGranted)).toEqual([
        W.allWindows,
        W.allWindows,
        ...notices,
      ]);
      expect(emitted).toEqual([]);
      expect(driver.snapshot()).toEqual({ windowOpen: false, opening: false, error: null });
      if (notices.length > 0) {
        expect(callsOf(NOTIFICATION_COMMANDS.notify)[0]?.args).toMatchObject({
          options: { title: 'Jasur Toshmatov', body: WAITING_CALL_TEXT },
        });
      }
    },
  );

  it('the same call announced again while its window opens is neither rung again nor held', async () => {
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    forget();
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    expect(commands()).toEqual([W.allWindows, W.allWindows]);
    listed.calls = [call()];
    const asked = listed.asked;
    windows = ['main'];
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
    await settle();
    expect(listed.asked).toBe(asked);
  });

  it.each([
    ['still rings', [call({ id: 'call-8' })], 1],
    ['ended meanwhile', [], 0],
  ])(
    'a call held back over a running call opens its window once that call window is gone, if it %s',
    async (_, ringing, created) => {
      windows.push('person-call');
      await settle();
      dispatchRealtime('call.incoming', { call: call({ id: 'call-8' }) });
      await settle();
      if (ringing.length === 0) dispatchRealtime('call.ended', { callId: 'call-8' });
      listed.calls = ringing;
      const asked = listed.asked;
      forget();
      windows = ['main'];
      shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
      await settle();
      expect(listed.asked).toBe(asked + created);
      expect(callsOf(W.create).map((c) => (c.args.options as { url: string }).url)).toEqual(
        created === 1 ? ['/?callWindow=person'] : [],
      );
      // The window's own page rings and acknowledges when it finds the call.
      expect(callsOf(RINGTONE_COMMAND)).toEqual([]);
    },
  );

  it('the destroyed event marks the window gone', async () => {
    dispatchRealtime('call.incoming', { call: call() });
    await settle();
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'group-call' });
    expect(driver.snapshot().windowOpen).toBe(true);
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
    expect(driver.snapshot().windowOpen).toBe(false);
  });
});

describe('PersonCallWindowDriver, a window it did not create', () => {
  it('shows the dock for a window already open when it starts, with no request and no ring', async () => {
    // The main page reloaded during a call: nothing asks for the window, it is simply there.
    stop();
    windows.push('person-call');
    driver = new PersonCallWindowDriver();
    stop = driver.start();
    await settle();
    expect(driver.snapshot()).toEqual({ windowOpen: true, opening: false, error: null });
    expect(callsOf(W.create)).toEqual([]);
    expect(callsOf(RINGTONE_COMMAND)).toEqual([]);
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
    expect(driver.snapshot().windowOpen).toBe(false);
  });

  it('a window found already open (after the main page reloaded) is marked gone when destroyed', async () => {
    // The main page reloaded during a call: the new driver finds the window, it did not create it.
    windows.push('person-call');
    personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    await settle();
    expect(callsOf(W.create)).toEqual([]);
    expect(driver.snapshot().windowOpen).toBe(true);
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
    expect(driver.snapshot().windowOpen).toBe(false);
  });

  it('"Oynaga o\'tish" for a window that is gone takes the dock away', async () => {
    windows.push('person-call');
    personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    await settle();
    windows = ['main'];
    await driver.goToWindow();
    expect(driver.snapshot().windowOpen).toBe(false);
  });

  it('adds no destroyed listener per created window, and keeps none after it stopped', async () => {
    stop();
    const listening = countDestroyedListeners();
    driver = new PersonCallWindowDriver();
    stop = driver.start();
    await settle();
    const ownListeners = listening.count();
    expect(ownListeners).toBeGreaterThan(0);
    for (let round = 0; round < 3; round += 1) {
      dispatchRealtime('call.incoming', { call: call({ id: `call-${String(round)}` }) });
      await settle();
      shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
      windows = ['main'];
      expect(driver.snapshot().windowOpen).toBe(false);
    }
    expect(listening.count()).toBe(ownListeners);
    stop();
    expect(listening.count()).toBe(0);
  });
});

describe('PersonCallWindowDriver, the call history of the main window', () => {
  it('is made stale when a call window reports that its call ended', async () => {
    stop();
    const onCallEnded = vi.fn();
    driver = new PersonCallWindowDriver({ onCallEnded });
    stop = driver.start();
    // The shell hands an emitted event to every listening page, this one included.
    shell.on(W.emit, (args) => {
      shell.emit(String(args.event), args.payload);
      return null;
    });
    await settle();
    shell.emit('call.ended', {});
    expect(onCallEnded).not.toHaveBeenCalled();
    reportCallEnded();
    await settle();
    expect(callsOf(W.emit).map((c) => c.args)).toEqual([
      { event: CALL_ENDED_REPORT, payload: null },
    ]);
    expect(onCallEnded).toHaveBeenCalledTimes(1);
    stop();
    reportCallEnded();
    await settle();
    expect(onCallEnded).toHaveBeenCalledTimes(1);
    stop = () => undefined;
  });
});

describe('PersonCallWindowDriver, looking for a ringing call', () => {
  it('looks only while no call window exists', async () => {
    await settle();
    expect(listed.asked).toBe(1);
    windows.push('person-call');
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(listed.asked).toBe(1);
  });

  it('opens for a ringing call it finds, without ringing itself', async () => {
    listed.calls = [call()];
    driver = new PersonCallWindowDriver();
    const stopAgain = driver.start();
    await settle();
    expect(callsOf(W.create)).toHaveLength(1);
    expect(callsOf(RINGTONE_COMMAND)).toEqual([]);
    expect(emitted).toEqual([]);
    stopAgain();
  });
});

describe('PersonCallWindowDriver, a look that crosses an incoming window being opened', () => {
  // The look for a ringing call (on focus or a new connection) asked the list before the ring came;
  // the list answers once the ring has opened the incoming window.
  async function lookCrossingTheRing(): Promise<() => void> {
    await settle();
    forget();
    let answer: () => void = () => undefined;
    listed.gate = new Promise((resolve) => {
      answer = resolve;
    });
    window.dispatchEvent(new Event('focus'));
    await settle();
    listed.calls = [call()];
    dispatchRealtime('call.incoming', { call: call() });
    return answer;
  }

  it('leaves the hidden incoming window to show itself once its page has the call', async () => {
    const answer = await lookCrossingTheRing();
    await settle();
    expect(callsOf(W.create)).toHaveLength(1);
    answer();
    await settle();
    // Shown now, its page would be an empty dark screen until it has found the call.
    expect(callsOf(W.show)).toEqual([]);
    expect(callsOf(W.setFocus)).toEqual([]);
    expect(callsOf(W.create)).toHaveLength(1);
    expect(driver.snapshot()).toEqual({ windowOpen: true, opening: false, error: null });
  });

  it('opens nothing more while the shell has not answered the creation yet', async () => {
    let created: () => void = () => undefined;
    shell.on(W.create, (args) => {
      const options = args.options as { label: string };
      if (windows.includes(options.label)) {
        throw new NativeFailure(`a window with the label \`${options.label}\` already exists`);
      }
      return new Promise((resolve) => {
        created = () => {
          windows.push(options.label);
          resolve({ label: options.label });
        };
      });
    });
    const answer = await lookCrossingTheRing();
    await settle();
    expect(callsOf(W.create)).toHaveLength(1);
    answer();
    await settle();
    created();
    await settle();
    expect(callsOf(W.create)).toHaveLength(1);
    expect(callsOf(W.show)).toEqual([]);
    expect(driver.snapshot()).toEqual({ windowOpen: true, opening: false, error: null });
  });
});

describe('PersonCallWindowDriver, outgoing calls', () => {
  it('opens a shown window with the six-key peer, once per request', async () => {
    await settle();
    forget();
    personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    await settle();
    expect(personCallRequestStore.getState().request).toBeNull();
    const options = callsOf(W.create)[0]?.args.options as Record<string, unknown>;
    expect(options).toMatchObject({ visible: true, fullscreen: false, alwaysOnTop: false });
    const query = new URLSearchParams(String(options.url).slice(2));
    expect(query.get('callWindow')).toBe('person');
    expect(query.get('calleeId')).toBe(PEER.id);
    expect(query.get('kind')).toBe('AUDIO');
    expect(JSON.parse(query.get('peer') ?? '')).toEqual({
      id: PEER.id,
      username: 'jasur',
      displayName: 'Jasur Toshmatov',
      avatarUrl: null,
      isVerified: true,
      isSelf: false,
    });
    expect(commands().slice(-2)).toEqual([W.show, W.setFocus]);
  });

  it('shows the creation failure in the dock until dismissed', async () => {
    windows.push('ghost');
    shell.on(W.create, () => {
      throw new NativeFailure('a window with the label `person-call` already exists');
    });
    personCallRequestStore.getState().start(PEER.id, PEER, 'VIDEO');
    await settle();
    expect(driver.snapshot().error).toBe('a window with the label `person-call` already exists');
    driver.dismissError();
    expect(driver.snapshot().error).toBeNull();
  });

  it('drops a request made while an open is running', async () => {
    await settle();
    let release: () => void = () => undefined;
    shell.on(
      W.allWindows,
      () =>
        new Promise(
          (resolve) =>
            (release = () => {
              resolve([...windows]);
            }),
        ),
    );
    personCallRequestStore.getState().start(PEER.id, PEER, 'AUDIO');
    personCallRequestStore.getState().start(PEER.id, PEER, 'VIDEO');
    release();
    await settle();
    expect(callsOf(W.create)).toHaveLength(1);
  });
});

describe('PersonCallWindowDriver, a call window that goes while it holds its call', () => {
  const GRANT = {
    provider: 'LIVEKIT',
    serverUrl: 'wss://media.tavlo.uz',
    participantToken: 't',
  } as const;
  const held = {
    callId: 'call-7',
    grant: GRANT,
    cameraAvailable: true,
    microphoneEnabled: true,
    cameraEnabled: true,
  } as const;
  let holds: ShellHolds;

  beforeEach(async () => {
    holds = installShellHolds(shell, 'person-call');
    windows.push('person-call');
    await settle();
  });

  /** The window is gone: the shell's record first, then its destroyed event, as the shell does. */
  const destroyed = () => {
    windows = ['main'];
    holds.gone('person-call');
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'person-call' });
  };
  const lost = () => {
    holds.lose('person-call');
  };

  it.each<[string, Call, [string, string][], string]>([
    [
      'an answered call is hung up',
      call({ status: 'ACTIVE', viewer: { role: 'CALLEE', actions: ['HANGUP'] } }),
      [['call-7', 'hangup']],
      "Qo'ng'iroq yakunlandi",
    ],
    [
      'a call still ringing its callee is cancelled',
      call({ viewer: { role: 'CALLER', actions: ['CANCEL'] } }),
      [['call-7', 'cancel']],
      "Qo'ng'iroqni bekor qildingiz",
    ],
    [
      'a call that ended meanwhile is left as it is',
      call({ status: 'ENDED', endReason: 'COMPLETED' }),
      [],
      "Qo'ng'iroq yakunlandi",
    ],
  ])('%s at the service, and the dock says how it ended', async (_name, latest, sent, text) => {
    service.latest = latest;
    const onCallEnded = vi.fn();
    stop();
    driver = new PersonCallWindowDriver({ onCallEnded });
    stop = driver.start();
    await settle();
    personCallHold(null).hold(held);
    await settle();
    destroyed();
    await settle();
    expect(service.sent).toEqual(sent);
    expect(driver.snapshot()).toMatchObject({ windowOpen: false, error: text });
    expect(onCallEnded).toHaveBeenCalledTimes(1);
    // Settled once the service had it ended: the shell keeps nothing of it.
    expect(holds.holds).toEqual([]);
  });

  it('leaves a call the window let go of to the window', async () => {
    service.latest = call({ status: 'ACTIVE' });
    const hold = personCallHold(null);
    hold.hold(held);
    hold.release();
    await settle();
    destroyed();
    await settle();
    expect(service.sent).toEqual([]);
    expect(driver.snapshot().error).toBeNull();
  });

  /** The main page ends and comes back: a new driver over the shell's same record. */
  async function mainPageBack(): Promise<void> {
    stop();
    driver = new PersonCallWindowDriver();
    stop = driver.start();
    await settle();
  }

  it.each<[string, () => void]>([
    ['window is closed', destroyed],
    ['page cannot come back (the window stays, saying so)', lost],
  ])(
    'after the main page came back, a held call whose %s is hung up at once, and only once',
    async (_name, lose) => {
      service.latest = call({ status: 'ACTIVE', viewer: { role: 'CALLEE', actions: ['HANGUP'] } });
      personCallHold(null).hold(held);
      await settle();
      await mainPageBack();
      expect(driver.snapshot()).toMatchObject({ windowOpen: true, error: null });

      lose();
      await settle();
      expect(service.sent).toEqual([['call-7', 'hangup']]);
      expect(driver.snapshot().error).toBe("Qo'ng'iroq yakunlandi");

      // The window then goes, and the main page comes back once more: nothing is sent again.
      destroyed();
      await settle();
      await mainPageBack();
      expect(service.sent).toEqual([['call-7', 'hangup']]);
    },
  );

  it.each<[string, () => void]>([
    ['went', destroyed],
    ['lost its page', lost],
  ])(
    'a call held while the main page was away, whose window then %s, is hung up as the main page comes back',
    async (_name, lose) => {
      service.latest = call({ status: 'ACTIVE', viewer: { role: 'CALLEE', actions: ['HANGUP'] } });
      // The call window takes the call while no main page listens: only the shell hears it.
      stop();
      personCallHold(null).hold(held);
      lose();
      await settle();
      expect(service.sent).toEqual([]);

      driver = new PersonCallWindowDriver();
      stop = driver.start();
      await settle();
      expect(service.sent).toEqual([['call-7', 'hangup']]);
      expect(driver.snapshot().error).toBe("Qo'ng'iroq yakunlandi");
      expect(holds.holds).toEqual([]);
    },
  );

  it('a call held while the main page was away is hung up once its window goes after the main page came back', async () => {
    service.latest = call({ status: 'ACTIVE', viewer: { role: 'CALLEE', actions: ['HANGUP'] } });
    stop();
    personCallHold(null).hold(held);
    await mainPageBack();
    expect(driver.snapshot()).toMatchObject({ windowOpen: true, error: null });
    expect(service.sent).toEqual([]);

    lost();
    await settle();
    expect(service.sent).toEqual([['call-7', 'hangup']]);
    expect(driver.snapshot().error).toBe("Qo'ng'iroq yakunlandi");
  });

  it('settles the record only after the service ended the call, and ends it once however often the record changes meanwhile', async () => {
    const active = call({ status: 'ACTIVE', viewer: { role: 'CALLEE', actions: ['HANGUP'] } });
    service.latest = active;
    let answer: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      answer = resolve;
    });
    const calls = await import('../../service/endpoints/calls');
    const getCall = vi.spyOn(calls, 'getCall').mockImplementation(async () => {
      await gate;
      return active;
    });
    personCallHold(null).hold(held);
    await settle();
    lost();
    await settle();
    // Further changes read the record again while the end is under way.
    shell.emit(WINDOW_HOLDS_CHANGED_EVENT, { label: 'person-call' });
    shell.emit(WINDOW_HOLDS_CHANGED_EVENT, { label: 'person-call' });
    await settle();
    expect(holds.holds).toMatchObject([{ label: 'person-call', state: 'lost' }]);
    answer();
    await settle();
    expect(service.sent).toEqual([['call-7', 'hangup']]);
    expect(holds.settled).toEqual([['person-call', { callId: 'call-7' }]]);
    expect(holds.holds).toEqual([]);
    getCall.mockRestore();
  });

  it('a failed end leaves the record, and the next reading ends the call', async () => {
    service.latest = call({ status: 'ACTIVE', viewer: { role: 'CALLEE', actions: ['HANGUP'] } });
    const calls = await import('../../service/endpoints/calls');
    const getCall = vi.spyOn(calls, 'getCall').mockRejectedValueOnce(new Error('Tarmoq xatosi'));
    personCallHold(null).hold(held);
    await settle();
    lost();
    await settle();
    expect(service.sent).toEqual([]);
    expect(driver.snapshot().error).toBe('Tarmoq xatosi');
    expect(holds.holds).toMatchObject([{ label: 'person-call', state: 'lost' }]);

    getCall.mockRestore();
    await mainPageBack();
    expect(service.sent).toEqual([['call-7', 'hangup']]);
    expect(holds.holds).toEqual([]);
  });

  it('a call the window let go of before the main page came back is left alone', async () => {
    const hold = personCallHold(null);
    hold.hold(held);
    hold.release();
    await settle();
    await mainPageBack();
    lost();
    destroyed();
    await settle();
    expect(service.sent).toEqual([]);
    expect(driver.snapshot().error).toBeNull();
  });
});
