import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../service/native/bridge';
import { installFakeShell, type FakeShell } from '../service/native/fake-shell.test-support';
import { destroyCurrentWindow, settleWithin } from './call-window';

// Every command the client sends goes through the bridge's invoke: watched, it still answers.
vi.mock('../service/native/bridge', async (importOriginal) => {
  const bridge = await importOriginal<typeof import('../service/native/bridge')>();
  return { ...bridge, invoke: vi.fn(bridge.invoke) };
});

const DESTROY = 'plugin:window|destroy';
const CLOSE = 'plugin:window|close';

let shell: FakeShell | null = null;

afterEach(() => {
  shell?.remove();
  shell = null;
  vi.useRealTimers();
});

describe('destroyCurrentWindow', () => {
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
    await expect(destroyCurrentWindow()).resolves.toBeUndefined();
    expect(installed.calls.map((call) => call.command)).toEqual(commands);
  });

  it('does nothing in a plain browser', async () => {
    vi.mocked(invoke).mockClear();
    const closeTab = vi.spyOn(window, 'close').mockImplementation(() => undefined);
    await expect(destroyCurrentWindow()).resolves.toBeUndefined();
    expect(invoke).not.toHaveBeenCalled();
    expect(closeTab).not.toHaveBeenCalled();
    closeTab.mockRestore();
  });
});

describe('settleWithin', () => {
  it.each([
    ['a promise that resolves first', () => Promise.resolve('ok')],
    ['a promise that rejects first', () => Promise.reject(new Error('offline'))],
  ])('settles with %s and clears its timer', async (_, promise) => {
    vi.useFakeTimers();
    await settleWithin(promise());
    expect(vi.getTimerCount()).toBe(0);
  });

  it('gives up on a promise that never settles when the limit passes', async () => {
    vi.useFakeTimers();
    let settled = false;
    void settleWithin(new Promise(() => undefined), 1800).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(1799);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
  });
});
