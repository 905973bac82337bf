import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  WEBVIEW_WINDOW_COMMANDS as W,
  WINDOW_DESTROYED_EVENT,
} from '../../service/native/webview-window';
import { groupCallRequestStore } from '../shared/call-requests';
import { countDestroyedListeners } from '../shared/destroyed-listeners.test-support';
import { installShellHolds, type ShellHolds } from '../shared/shell-holds.test-support';
import { GroupCallLauncherDriver } from './group-call-launcher-driver';
import { groupCallHold } from './group-call-hold';

// What the main window sent the service for a group call.
const sent = vi.hoisted(() => [] as [string, string][]);

vi.mock('../../service/endpoints/calls', () => ({
  sendGroupCallAction: (callId: string, action: string) => {
    sent.push([callId, action]);
    return Promise.resolve({});
  },
}));

let shell: FakeShell;
let windows: string[];
let driver: GroupCallLauncherDriver;
let stop: () => void;

function commands(): string[] {
  return shell.calls.map((c) => c.command);
}

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  window.sessionStorage.clear();
  sent.length = 0;
  windows = ['main'];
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
  for (const command of [W.show, W.setFocus]) shell.on(command, () => null);
  driver = new GroupCallLauncherDriver();
  stop = driver.start();
});

afterEach(() => {
  stop();
  groupCallRequestStore.setState({ request: null });
  shell.remove();
  vi.useRealTimers();
});

describe('GroupCallLauncherDriver', () => {
  it('turns a request into the group-call window with its query, and consumes it', async () => {
    groupCallRequestStore.getState().join('c-oila', 'Oila', 'gc-1', 'AUDIO');
    expect(groupCallRequestStore.getState().request).toBeNull();
    await settle();
    const created = shell.calls.filter((c) => c.command === W.create);
    expect(created).toHaveLength(1);
    expect(created[0]?.args).toMatchObject({
      options: {
        label: 'group-call',
        title: 'Tavlo · Oila',
        url: '/?callWindow=group&action=join&conversationId=c-oila&name=Oila&kind=AUDIO&callId=gc-1',
      },
    });
    expect(driver.snapshot()).toEqual({ windowOpen: true, opening: false, error: null });
  });

  it('only shows and focuses the window a second request finds', async () => {
    await settle();
    const afterStart = shell.calls.length;
    windows.push('group-call');
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'VIDEO');
    await settle();
    expect(commands().slice(afterStart)).toEqual([W.allWindows, W.show, W.setFocus]);
    expect(driver.snapshot().windowOpen).toBe(true);
  });

  it('creates the window once for a quick double request', async () => {
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'VIDEO');
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'VIDEO');
    await settle();
    expect(commands().filter((c) => c === W.create)).toHaveLength(1);
    expect(driver.snapshot().error).toBeNull();
  });

  it("shows the shell's refusal and clears it on dismiss", async () => {
    shell.on(W.create, () => {
      throw new NativeFailure('Oyna yaratilmadi');
    });
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    await settle();
    expect(driver.snapshot()).toEqual({
      windowOpen: false,
      opening: false,
      error: 'Oyna yaratilmadi',
    });
    driver.dismissError();
    expect(driver.snapshot().error).toBeNull();
  });

  it('marks the window gone when it is destroyed', async () => {
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
    await settle();
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'group-call' });
    await settle();
    expect(driver.snapshot().windowOpen).toBe(false);
  });

  it('marks a window found already open (after the main page reloaded) gone when destroyed', async () => {
    windows.push('group-call');
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'VIDEO');
    await settle();
    expect(driver.snapshot().windowOpen).toBe(true);
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'group-call' });
    expect(driver.snapshot().windowOpen).toBe(false);
  });

  it.each([
    { found: ['main', 'group-call'], dock: { windowOpen: true, opening: false, error: null } },
    { found: ['main'], dock: { windowOpen: false, opening: false, error: null } },
    {
      found: new NativeFailure('no answer'),
      dock: { windowOpen: false, opening: false, error: null },
    },
  ])(
    'on start after a reload, looks for the window: $found shows $dock.windowOpen',
    async ({ found, dock }) => {
      stop();
      shell.on(W.allWindows, () => {
        if (found instanceof NativeFailure) throw found;
        return found;
      });
      driver = new GroupCallLauncherDriver();
      stop = driver.start();
      await settle();
      expect(driver.snapshot()).toEqual(dock);
      expect(commands()).not.toContain(W.create);
      shell.emit(WINDOW_DESTROYED_EVENT, { label: 'group-call' });
      expect(driver.snapshot().windowOpen).toBe(false);
    },
  );

  it('"Oynaga o\'tish" for a window that is gone takes the dock away', async () => {
    windows.push('group-call');
    groupCallRequestStore.getState().start('c-oila', 'Oila', 'VIDEO');
    await settle();
    windows = ['main'];
    await driver.goToWindow();
    expect(driver.snapshot().windowOpen).toBe(false);
    expect(commands().filter((c) => c === W.show)).toHaveLength(1);
  });

  it('keeps no destroyed listener per created window', async () => {
    const listeners = countDestroyedListeners();
    stop();
    driver = new GroupCallLauncherDriver();
    stop = driver.start();
    for (let round = 0; round < 3; round += 1) {
      groupCallRequestStore.getState().start('c-oila', 'Oila', 'AUDIO');
      await settle();
      shell.emit(WINDOW_DESTROYED_EVENT, { label: 'group-call' });
      windows = ['main'];
    }
    expect(commands().filter((c) => c === W.create)).toHaveLength(3);
    expect(listeners.count()).toBe(1);
    stop();
    expect(listeners.count()).toBe(0);
  });
});

describe('GroupCallLauncherDriver, a group-call window that goes while in its call', () => {
  let holds: ShellHolds;

  beforeEach(async () => {
    holds = installShellHolds(shell, 'group-call');
    windows.push('group-call');
    await settle();
  });

  const destroyed = () => {
    windows = ['main'];
    holds.gone('group-call');
    shell.emit(WINDOW_DESTROYED_EVENT, { label: 'group-call' });
  };

  it.each([
    ['still in it: leaves it at the service and the dock says so', false, [['gc-1', 'leave']]],
    ['after leaving it: sends nothing more', true, []],
  ])('%s', async (_name, released, expected) => {
    const hold = groupCallHold(null);
    hold.hold({ callId: 'gc-1', microphoneEnabled: true, cameraEnabled: false });
    if (released) hold.release();
    await settle();
    destroyed();
    await settle();
    expect(sent).toEqual(expected);
    expect(driver.snapshot()).toMatchObject({
      windowOpen: false,
      error: released ? null : "Qo'ng'iroq yakunlandi",
    });
  });

  it('after the main page came back, leaves at once a call whose page cannot come back, once', async () => {
    groupCallHold(null).hold({ callId: 'gc-1', microphoneEnabled: true, cameraEnabled: false });
    await settle();
    stop();
    driver = new GroupCallLauncherDriver();
    stop = driver.start();
    await settle();
    holds.lose('group-call');
    await settle();
    expect(sent).toEqual([['gc-1', 'leave']]);
    expect(driver.snapshot()).toMatchObject({ windowOpen: true, error: "Qo'ng'iroq yakunlandi" });
    destroyed();
    await settle();
    expect(sent).toEqual([['gc-1', 'leave']]);
  });

  it('leaves a call joined while the main page was away once its page is lost, as the main page comes back', async () => {
    stop();
    groupCallHold(null).hold({ callId: 'gc-1', microphoneEnabled: true, cameraEnabled: false });
    holds.lose('group-call');
    await settle();
    expect(sent).toEqual([]);
    driver = new GroupCallLauncherDriver();
    stop = driver.start();
    await settle();
    expect(sent).toEqual([['gc-1', 'leave']]);
    expect(holds.holds).toEqual([]);
  });
});
