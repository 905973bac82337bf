import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from './native/fake-shell.test-support';
import { NativeCommandError } from './native/native-failure';
import { VAULT_NO_ANSWER_TEXT } from './native/vault';
import {
  clearStoredSession,
  CorruptSessionError,
  readStoredSession,
  storeSession,
} from './session-bridge';
import { ranOutOfTime } from './time-limit';
import type { SessionTokens } from './types';

const TOKENS: SessionTokens = {
  accessToken: 'access',
  refreshToken: 'refresh',
  expiresIn: 900,
  refreshExpiresAt: '2030-01-01T00:00:00Z',
};

describe('session bridge in a plain browser', () => {
  beforeEach(async () => {
    await clearStoredSession();
  });

  it('keeps the session in memory until it is cleared', async () => {
    await expect(readStoredSession()).resolves.toBeNull();
    await storeSession(TOKENS);
    await expect(readStoredSession()).resolves.toEqual(TOKENS);
    await clearStoredSession();
    await expect(readStoredSession()).resolves.toBeNull();
  });

  it('refuses a value that is not session tokens and keeps what was stored', async () => {
    await storeSession(TOKENS);
    await expect(storeSession({ ...TOKENS, expiresIn: 0 })).rejects.toThrow();
    await expect(readStoredSession()).resolves.toEqual(TOKENS);
  });
});

describe('session bridge in the desktop shell', () => {
  let shell: FakeShell;
  let vault: unknown;

  beforeEach(() => {
    shell = installFakeShell();
    vault = null;
    shell.on(COMMANDS.vault.read, () => vault);
    shell.on(COMMANDS.vault.write, (args) => {
      vault = args.serialized;
      return null;
    });
    shell.on(COMMANDS.vault.clear, () => {
      vault = null;
      return null;
    });
  });

  afterEach(() => {
    shell.remove();
  });

  it.each([null, ''])('reads %j from the vault as no session', async (stored) => {
    vault = stored;
    await expect(readStoredSession()).resolves.toBeNull();
  });

  it('writes the session text with exactly the four fields in their order', async () => {
    const withExtras = { refreshExpiresAt: null, extra: 1, expiresIn: 60, refreshToken: 'r' };
    await storeSession({ accessToken: 'a', ...withExtras });
    expect(shell.callsOf(COMMANDS.vault.write)).toEqual([
      {
        command: COMMANDS.vault.write,
        args: {
          serialized:
            '{"accessToken":"a","refreshToken":"r","expiresIn":60,"refreshExpiresAt":null}',
        },
      },
    ]);
    await expect(readStoredSession()).resolves.toEqual({
      accessToken: 'a',
      refreshToken: 'r',
      expiresIn: 60,
      refreshExpiresAt: null,
    });
  });

  it('writes nothing for a value that is not session tokens', async () => {
    await expect(storeSession({ ...TOKENS, accessToken: '' })).rejects.toThrow();
    expect(shell.callsOf(COMMANDS.vault.write)).toHaveLength(0);
  });

  it.each([
    ['text that is not JSON', 'not json'],
    ['tokens of the wrong shape', '{"accessToken":"a"}'],
  ])('reads an entry of %s as a corrupt session', async (_, stored) => {
    vault = stored;
    await expect(readStoredSession()).rejects.toBeInstanceOf(CorruptSessionError);
  });

  it("reads a secret that is not valid text as a corrupt session, with the vault's text", async () => {
    shell.on(COMMANDS.vault.read, () => {
      throw new NativeFailure('Data is not UTF-8 encoded');
    });
    const reading = readStoredSession();
    await expect(reading).rejects.toBeInstanceOf(CorruptSessionError);
    await expect(reading).rejects.toThrow('Data is not UTF-8 encoded');
  });

  it.each([
    "Couldn't access platform secure storage: Cannot prompt to unlock the collection",
    'Platform secure storage failure: The name org.freedesktop.secrets was not provided',
  ])('passes a store failure on as it is, never as a corrupt session: %s', async (text) => {
    shell.on(COMMANDS.vault.read, () => {
      throw new NativeFailure(text);
    });
    const reading = readStoredSession();
    await expect(reading).rejects.toBeInstanceOf(NativeCommandError);
    await expect(reading).rejects.toThrow(text);
  });

  // A store left unanswered was waited for the vault's whole limit: no caller may wait again.
  it.each([
    { call: 'a read', command: COMMANDS.vault.read, run: readStoredSession },
    { call: 'a write', command: COMMANDS.vault.write, run: () => storeSession(TOKENS) },
    { call: 'a clear', command: COMMANDS.vault.clear, run: clearStoredSession },
  ])('fails $call the store never answered with its text, as out of time', async (each) => {
    shell.on(each.command, () => {
      throw new NativeFailure(VAULT_NO_ANSWER_TEXT);
    });
    const failure: unknown = await each.run().then(
      () => null,
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(NativeCommandError);
    expect((failure as Error).message).toBe(
      "Couldn't access platform secure storage: no answer within 60 seconds",
    );
    expect(ranOutOfTime(failure)).toBe(true);
  });

  it('does not count a store that refused to prompt as out of time', async () => {
    shell.on(COMMANDS.vault.read, () => {
      throw new NativeFailure(
        "Couldn't access platform secure storage: Cannot prompt to unlock the collection",
      );
    });
    const failure: unknown = await readStoredSession().catch((error: unknown) => error);
    expect(ranOutOfTime(failure)).toBe(false);
  });

  it('fails on an answer that is not text, which says nothing about the entry', async () => {
    vault = 42;
    await expect(readStoredSession()).rejects.toBeInstanceOf(NativeCommandError);
  });

  it('passes the native failure text on', async () => {
    shell.on(COMMANDS.vault.write, () => {
      throw new NativeFailure('session payload is too large');
    });
    await expect(storeSession(TOKENS)).rejects.toThrow('session payload is too large');
  });

  it('clears the vault', async () => {
    vault = JSON.stringify(TOKENS);
    await clearStoredSession();
    expect(shell.callsOf(COMMANDS.vault.clear)).toHaveLength(1);
    await expect(readStoredSession()).resolves.toBeNull();
  });
});
