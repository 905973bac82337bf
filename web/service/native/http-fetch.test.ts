import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { NativeCommandError, UnexpectedAnswerError } from './bridge';
import { installFakeShell, type FakeShell } from './fake-shell.test-support';
import { HTTP_FETCH_COMMANDS, hasNativeFetch, nativeFetch } from './http-fetch';

const URL_ON_HOST = 'https://media.tavlo.uz/a.ogg';
let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell();
  shell.on(HTTP_FETCH_COMMANDS.fetch, () => 7);
  shell.on(HTTP_FETCH_COMMANDS.cancel, () => null);
  shell.on(HTTP_FETCH_COMMANDS.cancelBody, () => null);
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
    shell.on(HTTP_FETCH_COMMANDS.send, () => head);
    const pieces = [
      { data: 'AQI=', done: false },
      { data: '', done: true },
    ];
    shell.on(HTTP_FETCH_COMMANDS.readBody, () => pieces.shift());
    const response = await nativeFetch({ url: URL_ON_HOST, maxBodySize: 10 });
    expect(response.header('content-type')).toBe('audio/ogg');
    expect(await response.readPiece()).toEqual(new Uint8Array([1, 2]));
    expect(await response.readPiece()).toBeNull();
    expect(await response.readPiece()).toBeNull();
    expect(shell.callsOf(HTTP_FETCH_COMMANDS.readBody)).toHaveLength(2);
    expect(shell.callsOf(HTTP_FETCH_COMMANDS.send)[0]?.args).toEqual({ rid: 7 });
  });

  it.each([
    ['a send answer without a body id', { ...head, rid: 'x' }],
    ['headers that are not pairs', { ...head, headers: [['a']] }],
    ['no answer', null],
  ])('refuses %s and cancels the request', async (_case, answer) => {
    shell.on(HTTP_FETCH_COMMANDS.send, () => answer);
    await expect(nativeFetch({ url: URL_ON_HOST })).rejects.toBeInstanceOf(UnexpectedAnswerError);
    expect(shell.callsOf(HTTP_FETCH_COMMANDS.cancel).map((call) => call.args)).toEqual([
      { rid: 7 },
    ]);
  });

  it('cancels the body after a piece of the wrong shape', async () => {
    shell.on(HTTP_FETCH_COMMANDS.send, () => head);
    shell.on(HTTP_FETCH_COMMANDS.readBody, () => ({ data: 5 }));
    const response = await nativeFetch({ url: URL_ON_HOST });
    await expect(response.readPiece()).rejects.toBeInstanceOf(UnexpectedAnswerError);
    expect(shell.callsOf(HTTP_FETCH_COMMANDS.cancelBody).map((call) => call.args)).toEqual([
      { rid: 8 },
    ]);
    await response.cancelBody();
    expect(shell.callsOf(HTTP_FETCH_COMMANDS.cancelBody)).toHaveLength(1);
  });

  it('passes the shell failure text on', async () => {
    shell.on(HTTP_FETCH_COMMANDS.send, () => {
      throw new Error('url not allowed on the configured scope: https://x');
    });
    await expect(nativeFetch({ url: URL_ON_HOST })).rejects.toThrow(
      'url not allowed on the configured scope: https://x',
    );
  });
});

describe('in a plain browser', () => {
  it('has no native fetch and sends nothing', async () => {
    shell.remove();
    expect(hasNativeFetch()).toBe(false);
    await expect(nativeFetch({ url: URL_ON_HOST })).rejects.toBeInstanceOf(NativeCommandError);
    expect(shell.calls).toEqual([]);
  });
});
