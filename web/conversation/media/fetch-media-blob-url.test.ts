import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  installFakeHttpFetch,
  type FakeHttpFetch,
} from '../../service/native/fake-http-fetch.test-support';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  fetchMediaBlobUrl,
  IMAGE_FETCH_MAX_BYTES,
  MEDIA_TOO_LARGE_TEXT,
  MEDIA_URL_REFUSED_TEXT,
  mediaBlobType,
  VIDEO_FETCH_MAX_BYTES,
} from './fetch-media-blob-url';
import { acceptedMediaUrl, isFetchableMediaUrl } from './media-url';
import { MEDIA_FETCH_HOSTS } from './media-fetch-hosts';
import { trackObjectUrls, type ObjectUrlLedger } from './object-url-ledger';

const PICTURE = 'https://storage.tavlo.uz/files/a.png';

let shell: FakeShell;
let http: FakeHttpFetch;
let urls: ObjectUrlLedger;

beforeEach(() => {
  shell = installFakeShell();
  http = installFakeHttpFetch(shell);
  urls = trackObjectUrls();
});

afterEach(() => {
  urls.restore();
  shell.remove();
});

describe('the media hosts', () => {
  it('are the two storage hosts', () => {
    expect(MEDIA_FETCH_HOSTS).toEqual(['storage.tavlo.uz', 'media.tavlo.uz']);
  });

  it.each([
    [PICTURE, true],
    ['https://media.tavlo.uz/public/v.mp4?sig=1', true],
    ['HTTPS://MEDIA.TAVLO.UZ/x', true],
    ['http://storage.tavlo.uz/files/a.png', false],
    ['https://storage.tavlo.uz:8443/a.png', false],
    ['https://user@storage.tavlo.uz/a.png', false],
    ['https://storage.tavlo.uz.evil.example/a.png', false],
    ['https://evil.example/storage.tavlo.uz/a.png', false],
    ['blob:https://storage.tavlo.uz/1', false],
    ['not a url', false],
    ['', false],
    [null, false],
  ])('%s may be fetched natively: %s', (url, expected) => {
    expect(isFetchableMediaUrl(url)).toBe(expected);
  });

  it.each([
    ['https://x.example/a.png', 'https://x.example/a.png'],
    ['http://localhost:8090/a.png', 'http://localhost:8090/a.png'],
    ['blob:https://tavlo.test/1', 'blob:https://tavlo.test/1'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['data:text/html,<b>x</b>', null],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['/relative.png', null],
    [null, null],
  ])('%s is accepted as %s', (url, expected) => {
    expect(acceptedMediaUrl(url)).toBe(expected);
  });
});

describe('fetchMediaBlobUrl', () => {
  it.each([
    ['plain http', 'http://storage.tavlo.uz/files/a.png'],
    ['an unlisted host', 'https://cdn.example/a.png'],
  ])('refuses %s without sending a command', async (_case, url) => {
    await expect(fetchMediaBlobUrl(url, 'image/png', IMAGE_FETCH_MAX_BYTES)).rejects.toThrow(
      MEDIA_URL_REFUSED_TEXT,
    );
    expect(shell.calls).toEqual([]);
  });

  it('fails a status outside 200-299 with the status and releases the body', async () => {
    http.serve(PICTURE, { status: 404, body: 10 });
    await expect(fetchMediaBlobUrl(PICTURE, 'image/png', IMAGE_FETCH_MAX_BYTES)).rejects.toThrow(
      'Media yuklanmadi (404).',
    );
    expect(http.bytesRead(PICTURE)).toBe(0);
    expect(http.openResources()).toBe(0);
  });

  it.each([
    ['the shell applies the cap too', false],
    ['the shell applies no cap', true],
  ])(
    'refuses an announced length one byte over the cap before reading the body (%s)',
    async (_case, ignoreMaxBodySize) => {
      http = installFakeHttpFetch(shell, { ignoreMaxBodySize });
      http.serve(PICTURE, {
        headers: { 'Content-Length': String(IMAGE_FETCH_MAX_BYTES + 1) },
        body: 16,
      });
      await expect(fetchMediaBlobUrl(PICTURE, 'image/png', IMAGE_FETCH_MAX_BYTES)).rejects.toThrow(
        MEDIA_TOO_LARGE_TEXT,
      );
      expect(shell.callsOf(COMMANDS.httpFetch.readBody)).toEqual([]);
      expect(http.openResources()).toBe(0);
    },
  );

  it('asks the shell for the same cap', async () => {
    http.serve(PICTURE, { body: 3 });
    await fetchMediaBlobUrl(PICTURE, 'video/mp4', VIDEO_FETCH_MAX_BYTES);
    expect(shell.callsOf(COMMANDS.httpFetch.fetch)[0]?.args).toEqual({
      clientConfig: { method: 'GET', url: PICTURE, maxBodySize: VIDEO_FETCH_MAX_BYTES },
    });
  });

  it('stops reading an unannounced body once it passes the cap, and cancels it', async () => {
    const cap = 1000;
    http = installFakeHttpFetch(shell, { ignoreMaxBodySize: true, pieceBytes: 300 });
    http.serve(PICTURE, { body: 100_000 });
    await expect(fetchMediaBlobUrl(PICTURE, 'image/png', cap)).rejects.toThrow(
      MEDIA_TOO_LARGE_TEXT,
    );
    // Four pieces of 300 pass 1000; nothing after them is read.
    expect(http.bytesRead(PICTURE)).toBe(1200);
    expect(http.cancelledBodies).toEqual([PICTURE]);
    expect(http.openResources()).toBe(0);
    expect(urls.blobs.size).toBe(0);
  });

  it('takes a body of exactly the cap', async () => {
    http = installFakeHttpFetch(shell, { pieceBytes: 300 });
    http.serve(PICTURE, { body: 1000 });
    const url = await fetchMediaBlobUrl(PICTURE, 'image/png', 1000);
    expect(urls.blobs.get(url)?.size).toBe(1000);
  });

  it('words the shell own size refusal as the media text', async () => {
    http = installFakeHttpFetch(shell, { pieceBytes: 300 });
    http.serve(PICTURE, { body: 1001 });
    await expect(fetchMediaBlobUrl(PICTURE, 'image/png', 1000)).rejects.toThrow(
      MEDIA_TOO_LARGE_TEXT,
    );
  });

  it.each([
    ['image/png; charset=x', 'image/jpeg', 'image/png'],
    ['Video/MP4', null, 'video/mp4'],
    ['audio/ogg;codecs=opus', 'audio/mpeg', 'audio/ogg'],
    ['text/html', 'image/jpeg', 'image/jpeg'],
    ['application/octet-stream', 'video/webm', 'video/webm'],
    [undefined, 'image/jpeg', 'image/jpeg'],
    [undefined, null, 'application/octet-stream'],
    ['text/html', '', 'application/octet-stream'],
  ])('Content-Type %s with the attachment type %s makes %s', async (header, mime, expected) => {
    http.serve(PICTURE, {
      headers: header === undefined ? {} : { 'Content-Type': header },
      body: 4,
    });
    const url = await fetchMediaBlobUrl(PICTURE, mime, IMAGE_FETCH_MAX_BYTES);
    expect(urls.blobs.get(url)?.type).toBe(expected);
    expect(mediaBlobType(header ?? null, mime)).toBe(expected);
  });

  it('hands over the bytes as they came', async () => {
    const bytes = new Uint8Array([137, 80, 78, 71, 0, 255]);
    http = installFakeHttpFetch(shell, { pieceBytes: 4 });
    http.serve(PICTURE, { headers: { 'Content-Type': 'image/png' }, body: bytes });
    const url = await fetchMediaBlobUrl(PICTURE, null, IMAGE_FETCH_MAX_BYTES);
    const blob = urls.blobs.get(url);
    expect(new Uint8Array(await (blob ?? new Blob()).arrayBuffer())).toEqual(bytes);
  });

  it('passes a failure of the shell on as its text', async () => {
    http.serve(PICTURE, { failure: 'Could not resolve host' });
    await expect(fetchMediaBlobUrl(PICTURE, null, IMAGE_FETCH_MAX_BYTES)).rejects.toThrow(
      'Could not resolve host',
    );
  });
});
