import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { NativeCommandError } from './bridge';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from './fake-shell.test-support';
import { DesktopStore, findStore, loadStore, type KeyValueStore } from './store';

function rid(store: KeyValueStore | null): number | null {
  return store instanceof DesktopStore ? store.rid : null;
}

// Every store behaves alike in both places; only where its file lives differs.
function sharedBehaviour(name: string) {
  describe(`a store file ${name}`, () => {
    it('tells a missing key from a stored null', async () => {
      const store = await loadStore('settings.json');
      expect(await store.get('installationId')).toBeUndefined();
      await store.set('installationId', null);
      expect(await store.get('installationId')).toBeNull();
      await store.set('installationId', 'abc');
      expect(await store.get('installationId')).toBe('abc');
    });

    it('lists, counts, deletes, saves, reloads and resets', async () => {
      const store = await loadStore('composer.json', { autoSave: false, defaults: { a: 1 } });
      await store.set('b', { text: 'Salom' });
      expect(await store.entries()).toEqual([
        ['a', 1],
        ['b', { text: 'Salom' }],
      ]);
      expect(await store.keys()).toEqual(['a', 'b']);
      expect(await store.values()).toEqual([1, { text: 'Salom' }]);
      expect(await store.length()).toBe(2);
      expect(await store.has('b')).toBe(true);
      expect(await store.delete('b')).toBe(true);
      expect(await store.delete('b')).toBe(false);
      await store.save();
      await store.clear();
      expect(await store.length()).toBe(0);
      await store.reload();
      expect(await store.keys()).toEqual(['a']);
      await store.clear();
      await store.reset();
      expect(await store.get('a')).toBe(1);
    });

    it('gives every load of one path the same store', async () => {
      const first = await loadStore('drafts.json');
      await first.set('k', 'v');
      expect(await (await loadStore('drafts.json')).get('k')).toBe('v');
      expect(await (await findStore('drafts.json'))?.get('k')).toBe('v');
      expect(await findStore('never-loaded.json')).toBeNull();
    });
  });
}

describe('in the desktop shell', () => {
  let shell: FakeShell;

  beforeEach(() => {
    shell = installFakeShell();
  });

  afterEach(() => {
    shell.remove();
  });

  sharedBehaviour('of the shell');

  it('sends the path and options and keeps the resource id', async () => {
    const store = await loadStore('composer.json', { autoSave: 100, defaults: { a: 1 } });
    expect(shell.callsOf(COMMANDS.store.load)).toEqual([
      {
        command: COMMANDS.store.load,
        args: { path: 'composer.json', options: { autoSave: 100, defaults: { a: 1 } } },
      },
    ]);
    expect(rid(await loadStore('composer.json'))).toBe(rid(store));
    expect(rid(await findStore('composer.json'))).toBe(rid(store));
  });

  it('sets by resource id', async () => {
    const store = await loadStore('settings.json');
    await store.set('installationId', 'abc');
    expect(shell.callsOf(COMMANDS.store.set).at(-1)?.args).toEqual({
      rid: rid(store),
      key: 'installationId',
      value: 'abc',
    });
  });

  it('rejects with the shell text when the file is damaged', async () => {
    const text = 'the store file composer.json is damaged (not valid JSON) and was left untouched';
    shell.on(COMMANDS.store.load, () => {
      throw new NativeFailure(text);
    });
    const loading = loadStore('composer.json');
    await expect(loading).rejects.toBeInstanceOf(NativeCommandError);
    await expect(loading).rejects.toThrow(text);
  });

  it('refuses an answer of the wrong shape', async () => {
    const store = await loadStore('settings.json');
    shell.on(COMMANDS.store.get, () => 'not a pair');
    await expect(store.get('k')).rejects.toThrow(`unexpected answer to ${COMMANDS.store.get}`);
  });
});

describe('in a plain browser', () => {
  sharedBehaviour('in the page memory');
});
