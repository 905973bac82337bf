import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { NativeCommandError } from './desktop-bridge';
import { findDesktopStore, loadDesktopStore } from './desktop-store';
import { installFakeShell, NativeFailure, type FakeShell } from './fake-desktop-shell';

let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell();
});

afterEach(() => {
  shell.remove();
});

describe('loadDesktopStore', () => {
  it('sends the path and options and keeps the resource id', async () => {
    const store = await loadDesktopStore('composer.json', { autoSave: 100, defaults: { a: 1 } });
    expect(shell.callsOf('plugin:store|load')).toEqual([
      {
        command: 'plugin:store|load',
        args: { path: 'composer.json', options: { autoSave: 100, defaults: { a: 1 } } },
      },
    ]);
    expect((await loadDesktopStore('composer.json')).rid).toBe(store.rid);
    expect((await findDesktopStore('composer.json'))?.rid).toBe(store.rid);
    expect(await findDesktopStore('other.json')).toBeNull();
  });

  it('rejects with the shell text when the file is damaged', async () => {
    const text = 'the store file composer.json is damaged (not valid JSON) and was left untouched';
    shell.on('plugin:store|load', () => {
      throw new NativeFailure(text);
    });
    const loading = loadDesktopStore('composer.json');
    await expect(loading).rejects.toBeInstanceOf(NativeCommandError);
    await expect(loading).rejects.toThrow(text);
  });
});

describe('DesktopStore', () => {
  it('tells a missing key from a stored null', async () => {
    const store = await loadDesktopStore('settings.json');
    expect(await store.get('installationId')).toBeUndefined();
    await store.set('installationId', null);
    expect(await store.get('installationId')).toBeNull();
    await store.set('installationId', 'abc');
    expect(await store.get('installationId')).toBe('abc');
    expect(shell.callsOf('plugin:store|set').at(-1)?.args).toEqual({
      rid: store.rid,
      key: 'installationId',
      value: 'abc',
    });
  });

  it('lists, counts, deletes and saves', async () => {
    const store = await loadDesktopStore('composer.json', { autoSave: false, defaults: { a: 1 } });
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

  it('refuses an answer of the wrong shape', async () => {
    const store = await loadDesktopStore('settings.json');
    shell.on('plugin:store|get', () => 'not a pair');
    await expect(store.get('k')).rejects.toThrow('unexpected answer to plugin:store|get');
  });
});
