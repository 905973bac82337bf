import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  currentWindowLabel,
  invoke,
  isDesktopShell,
  listen,
  NativeCommandError,
  shellOs,
} from './bridge';
import { installFakeShell, NativeFailure, type FakeShell } from './fake-shell.test-support';

describe('outside the desktop shell', () => {
  it('takes the browser path everywhere', async () => {
    expect(isDesktopShell()).toBe(false);
    expect(currentWindowLabel()).toBeNull();
    expect(shellOs()).toBeNull();
    expect(listen('any', () => undefined)).toBeTypeOf('function');
    await expect(invoke('read_session')).rejects.toBeInstanceOf(NativeCommandError);
  });
});

describe('inside the desktop shell', () => {
  let shell: FakeShell;

  afterEach(() => {
    shell.remove();
  });

  it('exposes the window label and the OS description', () => {
    shell = installFakeShell({ windowLabel: 'person-call', os: { arch: 'aarch64' } });
    expect(isDesktopShell()).toBe(true);
    expect(currentWindowLabel()).toBe('person-call');
    expect(shellOs()).toEqual({
      platform: 'linux',
      arch: 'aarch64',
      family: 'unix',
      version: '6.1.0',
    });
  });

  it('turns the native failure text into an error carrying it and the command', async () => {
    shell = installFakeShell();
    shell.on('write_session', () => {
      throw new NativeFailure('session payload is too large');
    });
    const failure: unknown = await invoke('write_session', { serialized: 'x' }).catch(
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(NativeCommandError);
    expect(failure).toMatchObject({
      message: 'session payload is too large',
      command: 'write_session',
    });
  });

  it('delivers shell events until the listener stops', () => {
    shell = installFakeShell();
    const handler = vi.fn();
    const stop = listen<{ id: string }>('tray-open', handler);
    shell.emit('tray-open', { id: 'a' });
    stop();
    shell.emit('tray-open', { id: 'b' });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith({ event: 'tray-open', payload: { id: 'a' } });
  });
});
