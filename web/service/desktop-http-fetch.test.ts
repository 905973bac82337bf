import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { nativeFetch, NativeFetchShapeError } from './desktop-http-fetch';
import { installFakeShell, type FakeShell } from './fake-desktop-shell';

const URL_ON_HOST = 'https://media.tavlo.uz/a.ogg';
let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell();
  shell.on('plugin:http|fetch', () => 7);
  shell.on('plugin:http|fetch_cancel', () => null);
  shell.on('plugin:http|fetch_cancel_body', () => null);
});

afterEach(() => {
  shell.remove();
});

const head = {
  status: 200,
  statusText: 'OK',
  url: URL_ON_HOST,
  headers: [['Content-Type', 'audio/ogg']],
  rid: 8,
};

describe('nativeFetch', () => {
  it('reads the body piece by piece until the end, and its headers without case', async () => {
    shell.on('plugin:http|fetch_send', () => head);
    const pieces = [
      { data: 'AQI=', done: false },
      { data: '', done: true },
    ];
    shell.on('plugin:http|fetch_read_body', () => pieces.shift());
    const response = await nativeFetch({ url: URL_ON_HOST, maxBodySize: 10 });
    expect(response.header('content-type')).toBe('audio/ogg');
    expect(await response.readPiece()).toEqual(new Uint8Array([1, 2]));
    expect(await response.readPiece()).toBeNull();
    expect(await response.readPiece()).toBeNull();
    expect(shell.callsOf('plugin:http|fetch_read_body')).toHaveLength(2);
    expect(shell.callsOf('plugin:http|fetch_send')[0]?.args).toEqual({ rid: 7 });
  });

  it.each([
    ['a send answer without a body id', { ...head, rid: 'x' }],
    ['headers that are not pairs', { ...head, headers: [['a']] }],
    ['no answer', null],
  ])('refuses %s and cancels the request', async (_case, answer) => {
    shell.on('plugin:http|fetch_send', () => answer);
    await expect(nativeFetch({ url: URL_ON_HOST })).rejects.toBeInstanceOf(NativeFetchShapeError);
    expect(shell.callsOf('plugin:http|fetch_cancel').map((call) => call.args)).toEqual([
      { rid: 7 },
    ]);
  });

  it('cancels the body after a piece of the wrong shape', async () => {
    shell.on('plugin:http|fetch_send', () => head);
    shell.on('plugin:http|fetch_read_body', () => ({ data: 5 }));
    const response = await nativeFetch({ url: URL_ON_HOST });
    await expect(response.readPiece()).rejects.toBeInstanceOf(NativeFetchShapeError);
    expect(shell.callsOf('plugin:http|fetch_cancel_body').map((call) => call.args)).toEqual([
      { rid: 8 },
    ]);
    await response.cancelBody();
    expect(shell.callsOf('plugin:http|fetch_cancel_body')).toHaveLength(1);
  });

  it('passes the shell failure text on', async () => {
    shell.on('plugin:http|fetch_send', () => {
      throw new Error('url not allowed on the configured scope: https://x');
    });
    await expect(nativeFetch({ url: URL_ON_HOST })).rejects.toThrow(
      'url not allowed on the configured scope: https://x',
    );
  });
});
