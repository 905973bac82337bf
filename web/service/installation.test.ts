import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from './native/fake-shell.test-support';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// Each import is a fresh page: the identifier kept in memory starts empty.
async function freshPage() {
  vi.resetModules();
  return import('./installation');
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('getInstallationId in a plain browser', () => {
  it('keeps one random UUID for the life of the page', async () => {
    const { getInstallationId } = await freshPage();
    const first = await getInstallationId();
    expect(first).toMatch(UUID_V4);
    expect(await getInstallationId()).toBe(first);
    const { getInstallationId: nextPage } = await freshPage();
    expect(await nextPage()).not.toBe(first);
  });
});

describe('getInstallationId in the desktop shell', () => {
  let shell: FakeShell;

  beforeEach(() => {
    shell = installFakeShell();
  });

  afterEach(() => {
    shell.remove();
  });

  it('creates the identifier once and keeps it in settings.json', async () => {
    const { getInstallationId } = await freshPage();
    const id = await getInstallationId();
    expect(id).toMatch(UUID_V4);
    expect(shell.callsOf(COMMANDS.store.load)[0]?.args).toEqual({
      path: 'settings.json',
      options: { autoSave: true, defaults: {} },
    });
    expect(shell.storeValue('settings.json', 'installationId')).toBe(id);
    expect(await getInstallationId()).toBe(id);
  });

  it('gives two windows of one installation the same identifier', async () => {
    const first = await (await freshPage()).getInstallationId();
    const second = await (await freshPage()).getInstallationId();
    expect(second).toBe(first);
    expect(shell.callsOf(COMMANDS.store.set)).toHaveLength(1);
  });

  it('uses stored text as it is, even when it is no UUID', async () => {
    const { getInstallationId } = await freshPage();
    shell.on(COMMANDS.store.get, () => ['legacy-installation-7', true]);
    expect(await getInstallationId()).toBe('legacy-installation-7');
    expect(shell.callsOf(COMMANDS.store.set)).toHaveLength(0);
  });

  it('replaces a stored value that is not text', async () => {
    shell.on(COMMANDS.store.get, () => [42, true]);
    const { getInstallationId } = await freshPage();
    expect(await getInstallationId()).toMatch(UUID_V4);
    expect(shell.callsOf(COMMANDS.store.set)).toHaveLength(1);
  });

  it('hands concurrent first calls one identifier and writes it once', async () => {
    const { getInstallationId } = await freshPage();
    const ids = await Promise.all(Array.from({ length: 5 }, () => getInstallationId()));
    expect(new Set(ids).size).toBe(1);
    expect(shell.callsOf(COMMANDS.store.load)).toHaveLength(1);
    expect(shell.callsOf(COMMANDS.store.set)).toHaveLength(1);
  });

  it('rejects with the store failure and tries again on the next call', async () => {
    const damaged =
      'the store file settings.json is damaged (not valid JSON) and was left untouched';
    shell.on(COMMANDS.store.load, () => {
      throw new NativeFailure(damaged);
    });
    const { getInstallationId } = await freshPage();
    await expect(getInstallationId()).rejects.toThrow(damaged);
    shell.on(COMMANDS.store.load, () => 7);
    shell.on(COMMANDS.store.get, () => ['kept-id', true]);
    expect(await getInstallationId()).toBe('kept-id');
  });
});

describe('randomUuid', () => {
  it('makes version-4 UUIDs without randomUUID (pages served over plain HTTP)', async () => {
    const real = globalThis.crypto;
    vi.stubGlobal('crypto', { getRandomValues: real.getRandomValues.bind(real) });
    const { randomUuid } = await freshPage();
    const made = Array.from({ length: 50 }, randomUuid);
    for (const id of made) expect(id).toMatch(UUID_V4);
    expect(new Set(made).size).toBe(made.length);
  });
});
