// The fake shell goes into browser pages as source text: what it runs there must not lean on
// anything outside its own body.
import { afterEach, describe, expect, it } from 'vitest';
import {
  FAKE_HTTP_FETCH_CONTROL,
  fakeHttpFetchScript,
  fakeHttpFetchSetup,
  type FakeHttpFetch,
} from './fake-http-fetch.test-support';
import { FAKE_SHELL_CONTROL, fakeShellScript, fakeShellSetup } from './fake-shell.test-support';
import { nativeFetch } from './http-fetch';

const PICTURE = 'https://media.tavlo.uz/a.png';

afterEach(() => {
  Reflect.deleteProperty(window, '__TAVLO_SHELL__');
});

function runInPage(script: string): void {
  // jsdom runs no script elements; the source runs as a page would run it, `window` global.
  // eslint-disable-next-line @typescript-eslint/no-implied-eval
  const run = new Function(script) as () => void;
  run();
}

describe('the fake fetch injected as a script', () => {
  it('answers from what it was served, outside any module scope', async () => {
    runInPage(fakeShellScript(fakeShellSetup()));
    runInPage(
      fakeHttpFetchScript(fakeHttpFetchSetup({ pieceBytes: 2 }), {
        [PICTURE]: { headers: { 'Content-Type': 'image/png' }, body: 3 },
      }),
    );
    expect(Reflect.has(window, FAKE_SHELL_CONTROL)).toBe(true);
    const response = await nativeFetch({ url: PICTURE });
    expect(response.header('content-type')).toBe('image/png');
    expect(await response.readPiece()).toEqual(new Uint8Array([7, 7]));
    await response.cancelBody();
    const control = Reflect.get(window, FAKE_HTTP_FETCH_CONTROL) as FakeHttpFetch;
    expect(control.cancelledBodies).toEqual([PICTURE]);
    await expect(nativeFetch({ url: 'http://media.tavlo.uz/a.png' })).rejects.toThrow(
      'url not allowed on the configured scope: http://media.tavlo.uz/a.png',
    );
  });
});
