import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from './native/fake-shell.test-support';
import { DeviceContextSchema } from './types/bootstrap';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// A fresh page: nothing of an earlier test's installation identifier is kept.
async function freshPage() {
  vi.resetModules();
  return import('./device-context');
}

function stubLanguage(language: string) {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(language);
}

// Only the time zone of the resolved options is read.
function stubTimeZone(timeZone: string) {
  vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({
    timeZone,
  } as Intl.ResolvedDateTimeFormatOptions);
}

function stubBrowserPlatform(platform: string, hinted?: string) {
  vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
  vi.stubGlobal(
    'navigator',
    Object.assign(Object.create(navigator) as Navigator, {
      userAgentData: hinted === undefined ? undefined : { platform: hinted },
    }),
  );
}

beforeEach(() => {
  stubLanguage('uz-Latn-UZ');
  stubTimeZone('Asia/Samarkand');
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('normalizePlatform', () => {
  it.each([
    ['linux', 'linux'],
    ['macos', 'macos'],
    ['windows', 'windows'],
    ['darwin', 'windows'],
    ['win32', 'windows'],
    ['Linux', 'windows'],
    ['', 'windows'],
  ])('%j -> %j', async (name, expected) => {
    const { normalizePlatform } = await freshPage();
    expect(normalizePlatform(name)).toBe(expected);
  });
});

describe('getDeviceContext in the desktop shell', () => {
  let shell: FakeShell;

  beforeEach(() => {
    shell = installFakeShell({ os: { platform: 'linux', arch: 'x86_64' } });
    shell.on(COMMANDS.system.version, () => '0.3.1');
    shell.on(COMMANDS.system.locale, () => 'en-US');
  });

  afterEach(() => {
    shell.remove();
  });

  it('describes the shell, the OS and the installation', async () => {
    const { getDeviceContext } = await freshPage();
    const context = await getDeviceContext();
    expect(context).toEqual({
      clientVersion: '0.3.1',
      platform: 'linux',
      arch: 'x86_64',
      locale: 'en-US',
      timezone: 'Asia/Samarkand',
      installationId: shell.storeValue('settings.json', 'installationId'),
    });
    expect(context.installationId).toMatch(UUID_V4);
    expect(DeviceContextSchema.parse(context)).toEqual(context);
  });

  it('takes the browser language when the OS has no locale, and uz-UZ when that is empty', async () => {
    shell.on(COMMANDS.system.locale, () => null);
    const { getDeviceContext } = await freshPage();
    expect((await getDeviceContext()).locale).toBe('uz-Latn-UZ');
    stubLanguage('');
    expect((await getDeviceContext()).locale).toBe('uz-UZ');
  });

  it('falls back to Asia/Tashkent when the platform names no time zone', async () => {
    stubTimeZone('');
    const { getDeviceContext } = await freshPage();
    expect((await getDeviceContext()).timezone).toBe('Asia/Tashkent');
  });

  it('maps an OS platform name other than linux or macos to windows', async () => {
    shell.remove();
    shell = installFakeShell({ os: { platform: 'win32', arch: 'x86_64' } });
    shell.on(COMMANDS.system.version, () => '0.3.1');
    shell.on(COMMANDS.system.locale, () => 'uz-UZ');
    const { getDeviceContext } = await freshPage();
    expect((await getDeviceContext()).platform).toBe('windows');
  });

  it('is built afresh at every call', async () => {
    const { getDeviceContext } = await freshPage();
    await getDeviceContext();
    shell.on(COMMANDS.system.version, () => '0.3.2');
    const second = await getDeviceContext();
    expect(second.clientVersion).toBe('0.3.2');
    expect(shell.callsOf(COMMANDS.system.locale)).toHaveLength(2);
  });

  it('gives the primed description to the first call only, and a fresh one after', async () => {
    const { getDeviceContext, primeDeviceContext } = await freshPage();
    primeDeviceContext();
    primeDeviceContext();
    expect(shell.callsOf(COMMANDS.system.version)).toHaveLength(1);
    shell.on(COMMANDS.system.version, () => '0.3.2');

    expect((await getDeviceContext()).clientVersion).toBe('0.3.1');
    expect((await getDeviceContext()).clientVersion).toBe('0.3.2');
    expect(shell.callsOf(COMMANDS.system.version)).toHaveLength(2);
  });

  it('makes a fresh description when the primed one is more than a few seconds old', async () => {
    vi.useFakeTimers();
    try {
      const { getDeviceContext, primeDeviceContext, PRIMED_DEVICE_CONTEXT_MS } = await freshPage();
      primeDeviceContext();
      shell.on(COMMANDS.system.version, () => '0.3.2');
      await vi.advanceTimersByTimeAsync(PRIMED_DEVICE_CONTEXT_MS + 1);

      expect((await getDeviceContext()).clientVersion).toBe('0.3.2');
    } finally {
      vi.useRealTimers();
    }
  });

  it('makes a fresh description when the primed one failed', async () => {
    let fail = true;
    shell.on(COMMANDS.system.locale, () => {
      if (fail) throw new NativeFailure('the OS did not answer');
      return 'en-US';
    });
    const { getDeviceContext, primeDeviceContext } = await freshPage();
    primeDeviceContext();
    await Promise.resolve();
    fail = false;
    expect((await getDeviceContext()).locale).toBe('en-US');
    expect(shell.callsOf(COMMANDS.system.locale)).toHaveLength(2);
  });

  it('rejects with the failing command text', async () => {
    shell.on(COMMANDS.system.locale, () => {
      throw new NativeFailure(`Command ${COMMANDS.system.locale} not allowed by ACL`);
    });
    const { getDeviceContext } = await freshPage();
    await expect(getDeviceContext()).rejects.toThrow(
      `Command ${COMMANDS.system.locale} not allowed by ACL`,
    );
  });

  it('refuses a version answer that is not text', async () => {
    shell.on(COMMANDS.system.version, () => 3);
    const { getDeviceContext } = await freshPage();
    await expect(getDeviceContext()).rejects.toThrow(
      `unexpected answer to ${COMMANDS.system.version}`,
    );
  });
});

describe('getDeviceContext in a plain browser', () => {
  it('reports the browser client with the browser language and its page identifier', async () => {
    stubBrowserPlatform('Linux x86_64', 'Linux');
    const { getDeviceContext } = await freshPage();
    const context = await getDeviceContext();
    expect(context).toEqual({
      clientVersion: '0.1.0',
      platform: 'linux',
      arch: 'browser',
      locale: 'uz-Latn-UZ',
      timezone: 'Asia/Samarkand',
      installationId: expect.stringMatching(UUID_V4) as unknown,
    });
    expect((await getDeviceContext()).installationId).toBe(context.installationId);
    expect(DeviceContextSchema.parse(context)).toEqual(context);
  });

  it.each([
    ['Win32', undefined, 'windows'],
    ['MacIntel', 'macOS', 'macos'],
    ['Linux x86_64', undefined, 'windows'],
    ['', 'Linux', 'linux'],
    ['Win32', 'Windows', 'windows'],
  ])('platform %j (hinted %j) -> %j', async (platform, hinted, expected) => {
    stubBrowserPlatform(platform, hinted);
    const { getDeviceContext } = await freshPage();
    expect((await getDeviceContext()).platform).toBe(expected);
  });
});
