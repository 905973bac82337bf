// The stand-in's video storage as the client meets it: a ticket naming a second port, the
// preflight a browser sends before the cross-origin PUT, a token refused, the faults /__control
// arms, the bytes counted as they arrive, and the log of deletions.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  completeVideoUpload,
  createVideoUpload,
  deleteMedia,
  putVideoUpload,
  VIDEO_UPLOAD_NETWORK_TEXT,
} from '../../web/service/endpoints';
import type { VideoUploadTicket } from '../../web/service/types';
import { clearStoredSession, storeSession } from '../../web/service/session-bridge';
import { standInFromEnvironment } from './control';
import type { StorageEntry } from './video-tickets';

const standIn = standInFromEnvironment();
const PAGE_ORIGIN = 'http://localhost:5173';
const PREPARED = { durationMs: 10_000, width: 320, height: 180 };
const SIZE = 256 * 1024;
const WAIT = { timeout: 20_000 };

let accessToken = '';

beforeAll(() => {
  vi.stubGlobal('navigator', { language: 'uz-UZ', platform: 'Linux x86_64' });
});

afterAll(() => {
  vi.unstubAllGlobals();
});

beforeEach(async () => {
  await standIn.reset();
  await clearStoredSession();
  const session = await standIn.createSession();
  accessToken = session.tokens.accessToken;
  await storeSession(session.tokens);
});

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control/video-storage/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await response.json()) as { data: T }).data;
}

const storageLog = () => control<StorageEntry[]>('GET', 'requests');

function ticket(byteSize = SIZE): Promise<VideoUploadTicket> {
  return createVideoUpload({ clientNonce: crypto.randomUUID(), byteSize, ...PREPARED });
}

const video = (size = SIZE) => new Blob([new Uint8Array(size)], { type: 'video/quicktime' });

describe('the ticket', () => {
  it('names the storage on another port of the same host, outside the API', async () => {
    const reserved = await ticket();
    const api = new URL(standIn.url);
    const storage = new URL(reserved.uploadUrl);
    expect(storage.hostname).toBe(api.hostname);
    expect(storage.port).not.toBe(api.port);
    expect(storage.pathname).toBe(`/storage/video-uploads/${reserved.assetId}`);
  });
});

describe('the preflight', () => {
  async function ask(origin: string, method: string, headers: string) {
    const { uploadUrl } = await ticket();
    return fetch(uploadUrl, {
      method: 'OPTIONS',
      headers: {
        Origin: origin,
        'Access-Control-Request-Method': method,
        'Access-Control-Request-Headers': headers,
      },
    });
  }

  it('admits a PUT of Content-Type from the page', async () => {
    const answer = await ask(PAGE_ORIGIN, 'PUT', 'content-type');
    expect(answer.status).toBe(204);
    expect(Object.fromEntries(answer.headers)).toMatchObject({
      'access-control-allow-origin': PAGE_ORIGIN,
      'access-control-allow-methods': 'PUT',
      'access-control-allow-headers': 'content-type',
    });
  });

  it.each([
    ['a bearer token', PAGE_ORIGIN, 'PUT', 'authorization,content-type'],
    ['an unknown origin', 'http://begona.example', 'PUT', 'content-type'],
    ['another method', PAGE_ORIGIN, 'DELETE', ''],
  ])('refuses %s without allow headers', async (_case, origin, method, headers) => {
    const answer = await ask(origin, method, headers);
    expect(answer.status).toBe(403);
    expect(answer.headers.get('access-control-allow-origin')).toBeNull();
  });
});

describe('the PUT', () => {
  it('takes the bytes without a token, logs them among the API requests and completes', async () => {
    const reserved = await ticket();
    await standIn.clearRequests();
    await putVideoUpload(reserved, video());
    const [put] = await standIn.requests('/storage/video-uploads/');
    expect(put).toMatchObject({
      method: 'PUT',
      status: 200,
      headers: { authorization: null, contentType: 'video/mp4' },
      body: { type: 'video/mp4', size: SIZE },
    });
    const asset = await completeVideoUpload(reserved.assetId, new Blob(['j']), PREPARED);
    expect(asset).toMatchObject({ id: reserved.assetId, kind: 'VIDEO', status: 'READY' });
  });

  it('refuses a request carrying a bearer token, and the video stays unfinished', async () => {
    const reserved = await ticket();
    const answer = await fetch(reserved.uploadUrl, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${accessToken}`, 'Content-Type': 'video/mp4' },
      body: video(),
    });
    expect(answer.status).toBe(400);
    await expect(
      completeVideoUpload(reserved.assetId, new Blob(['j']), PREPARED),
    ).rejects.toMatchObject({ status: 409 });
  });

  it.each([
    ['too-large', /^Video yuklanmadi \(413\)$/],
    // A dropped connection reads as the upload's own network text, as with progress reported.
    ['drop', new RegExp(`^${VIDEO_UPLOAD_NETWORK_TEXT}$`)],
  ])('meets the armed fault "%s" once; the next PUT goes through', async (fault, failure) => {
    await control('POST', 'faults', { faults: [fault] });
    const reserved = await ticket();
    await expect(putVideoUpload(reserved, video())).rejects.toThrow(failure);
    const entries = await storageLog();
    expect(entries.at(-1)?.status).toBe(fault === 'drop' ? 0 : 413);
    await expect(putVideoUpload(reserved, video())).resolves.toBeUndefined();
  });

  it('counts the bytes as they arrive at the slow speed; a cancel ends the PUT short', async () => {
    await control('POST', 'speed', { bytesPerSecond: 64 * 1024 });
    // More than the kernel buffers between the two ends hold, so the sender is really held back.
    const size = 24 * 1024 * 1024;
    const reserved = await ticket(size);
    const cancel = new AbortController();
    const running = fetch(reserved.uploadUrl, {
      method: 'PUT',
      headers: { 'Content-Type': 'video/mp4' },
      body: video(size),
      signal: cancel.signal,
    });
    const received = async () => (await storageLog()).at(-1)?.received ?? 0;
    await expect.poll(received, WAIT).toBeGreaterThan(0);
    cancel.abort();
    await expect(running).rejects.toThrow();
    // Bytes the kernel already holds are read at full speed again, up to the early end.
    await control('POST', 'speed', { bytesPerSecond: null });
    await expect.poll(async () => (await storageLog()).at(-1)?.status, WAIT).toBe(0);
    expect(await received()).toBeLessThan(size);
  });
});

it('logs the deletion of a reserved video, and a PUT after it finds nothing', async () => {
  const reserved = await ticket();
  await deleteMedia(reserved.assetId);
  expect(
    (await standIn.requests(`/media/${reserved.assetId}`)).map((entry) => entry.method),
  ).toEqual(['DELETE']);
  await expect(putVideoUpload(reserved, video())).rejects.toThrow('Video yuklanmadi (404)');
});
