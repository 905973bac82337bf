import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './bridge';
import { installFakeShell, type FakeShell } from './fake-shell.test-support';
import { destroyOwnWindow, setOwnHold, WINDOW_HOLD_COMMANDS, windowHolds } from './webview-window';

// Every command the client sends goes through the bridge's invoke: watched, it still answers.
vi.mock('./bridge', async (importOriginal) => {
  const bridge = await importOriginal<typeof import('./bridge')>();
  return { ...bridge, invoke: vi.fn(bridge.invoke) };
});

const DESTROY = 'plugin:window|destroy';
const CLOSE = 'plugin:window|close';

let shell: FakeShell | null = null;

afterEach(() => {
  shell?.remove();
  shell = null;
});

describe('destroyOwnWindow', () => {
  it.each([
    ['destroys the window', true, true, [DESTROY]],
    ['asks to close when destroying fails', false, true, [DESTROY, CLOSE]],
    ['ignores a failing close too', false, false, [DESTROY, CLOSE]],
  ])('%s', async (_, destroyWorks, closeWorks, commands) => {
    const installed = installFakeShell({ windowLabel: 'person-call' });
    shell = installed;
    const answer = (works: boolean) => () => {
      if (!works) throw new Error('window is gone');
      return null;
    };
    installed.on(DESTROY, answer(destroyWorks));
    installed.on(CLOSE, answer(closeWorks));
    await expect(destroyOwnWindow()).resolves.toBeUndefined();
    expect(installed.calls.map((call) => call.command)).toEqual(commands);
  });

  it('does nothing in a plain browser', async () => {
    vi.mocked(invoke).mockClear();
    const closeTab = vi.spyOn(window, 'close').mockImplementation(() => undefined);
    await expect(destroyOwnWindow()).resolves.toBeUndefined();
    expect(invoke).not.toHaveBeenCalled();
    expect(closeTab).not.toHaveBeenCalled();
    closeTab.mockRestore();
  });
});

describe('the shell record of held calls', () => {
  it('reads only well-formed holds', async () => {
    const installed = installFakeShell();
    shell = installed;
    const running = { label: 'person-call', value: { callId: 'call-7' }, state: 'running' };
    const lost = { label: 'group-call', value: { callId: 'gc-1' }, state: 'lost' };
    installed.on(WINDOW_HOLD_COMMANDS.list, () => [
      running,
      lost,
      { label: 'person-call', value: 'call-8', state: 'gone' },
      { label: 'person-call', value: { callId: 'call-9' }, state: 'paused' },
      null,
    ]);
    await expect(windowHolds()).resolves.toEqual([running, lost]);
  });

  it('asks nothing of the shell in a plain browser', async () => {
    vi.mocked(invoke).mockClear();
    await expect(setOwnHold({ callId: 'call-7' })).resolves.toBeUndefined();
    await expect(windowHolds()).resolves.toEqual([]);
    expect(invoke).not.toHaveBeenCalled();
  });
});
