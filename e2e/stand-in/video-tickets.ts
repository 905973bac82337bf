// Video upload tickets as the service gives them: the ticket reserves the asset, its PUT URL
// names the file storage, a second listener on another port of this host (so the browser makes a
// cross-origin PUT with a preflight), and the completion turns the reservation into the video.
// The storage takes no bearer token: the ticket is its authority, and a request carrying one is
// refused. It counts the bytes as they arrive; /__control can make a PUT meet a 413 or a dropped
// connection, and slow the receive down so a cancel lands mid-PUT.

import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { answerOnFreshConnections } from './fresh-connections';
import { failure, ok, type Reply } from './reply';
import type { Route } from './route';
import type { ControlContext, LoggedRequest, Script, StandInState } from './control-context';
import { now, type World } from './world';

export const VIDEO_STORAGE_PATH = '/storage/video-uploads';
const STORAGE_PUT = /^\/storage\/video-uploads\/([^/]+)$/;
const MAX_VIDEO_BYTES = 64 * 1024 * 1024;
const TICKET_LIFETIME_MS = 15 * 60_000;
// What a browser may send with the PUT; Authorization is left out on purpose.
const ALLOWED_REQUEST_HEADERS = ['content-type'];
const PREFLIGHT_MAX_AGE_S = '600';
const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');
const TOKEN_REFUSED = failure(400, 'Saqlash manziliga token yuborilmaydi', 'TOKEN_NOT_ACCEPTED');
const TOO_LARGE = failure(413, 'Fayl juda katta', 'PAYLOAD_TOO_LARGE');

/** What the next PUTs meet: a 413 after the body, or the connection dropped mid-body. */
export type PutFault = 'too-large' | 'drop';
const PUT_FAULTS: readonly PutFault[] = ['too-large', 'drop'];

interface Ticket {
  readonly assetId: string;
  readonly ownerId: string;
  readonly byteSize: number;
  put: boolean;
}

/** One request to the storage listener, preflights included. */
export interface StorageEntry {
  readonly at: string;
  readonly method: string;
  readonly path: string;
  readonly origin: string | null;
  readonly authorization: string | null;
  readonly contentType: string | null;
  /** A preflight's Access-Control-Request-Headers. */
  readonly requestedHeaders: string | null;
  /** Body bytes received so far. */
  received: number;
  /** 0 when the connection ended without an answer; null while it runs. */
  status: number | null;
}

interface TicketBook {
  readonly tickets: Map<string, Ticket>;
  faults: PutFault[];
  /** Receive speed of the storage; null for as fast as the bytes come. */
  bytesPerSecond: number | null;
  readonly log: StorageEntry[];
}

const books = new WeakMap<World, TicketBook>();

function bookOf(world: World): TicketBook {
  let book = books.get(world);
  if (!book) {
    book = { tickets: new Map(), faults: [], bytesPerSecond: null, log: [] };
    books.set(world, book);
  }
  return book;
}

/** The storage listener's port, by the origin of the stand-in that runs it. */
const storagePorts = new Map<string, number>();

function field(body: unknown, name: string): unknown {
  return typeof body === 'object' && body !== null
    ? (body as Record<string, unknown>)[name]
    : undefined;
}

function header(request: IncomingMessage, name: string): string | null {
  const value = request.headers[name];
  return Array.isArray(value) ? (value[0] ?? null) : (value ?? null);
}

function delay(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

/** The storage's origin as the client should name it: by "localhost" if it came that way. */
function storageOrigin(apiOrigin: string, reachedAt: string | undefined): string | null {
  const port = storagePorts.get(apiOrigin);
  if (port === undefined) return null;
  const host = reachedAt === undefined ? new URL(apiOrigin).hostname : 'localhost';
  return `http://${host}:${String(port)}`;
}

export const VIDEO_TICKET_ROUTES: readonly Route[] = [
  {
    method: 'POST',
    pattern: '/media/video-uploads',
    handle: ({ world, body, viewerId, origin, reachedAt }) => {
      const byteSize = field(body, 'byteSize');
      const nonce = field(body, 'clientNonce');
      if (typeof byteSize !== 'number' || byteSize <= 0 || typeof nonce !== 'string' || !nonce) {
        return failure(422, 'Video ma’lumotlari noto‘g‘ri', 'VALIDATION_FAILED');
      }
      const storage = storageOrigin(origin, reachedAt);
      if (storage === null) return failure(503, 'Saqlash xizmati ishlamayapti', 'UNAVAILABLE');
      const assetId = world.newId('video');
      bookOf(world).tickets.set(assetId, { assetId, ownerId: viewerId, byteSize, put: false });
      // Reserved at once, so the media deletion gives a failed upload's asset back.
      world.uploads.set(assetId, {
        asset: {
          id: assetId,
          kind: 'VIDEO',
          status: 'PENDING',
          url: null,
          thumbUrl: null,
          mimeType: 'video/mp4',
          byteSize,
          width: null,
          height: null,
          durationMs: null,
        },
        bytes: new Uint8Array(),
      });
      return ok({
        assetId,
        uploadUrl: `${storage}${VIDEO_STORAGE_PATH}/${assetId}`,
        expiresAt: new Date(Date.now() + TICKET_LIFETIME_MS).toISOString(),
        maxBytes: MAX_VIDEO_BYTES,
      });
    },
  },
  {
    method: 'POST',
    pattern: '/media/video-uploads/:assetId/complete',
    handle: async ({ world, params, form, viewerId, origin }) => {
      const book = bookOf(world);
      const ticket = book.tickets.get(params.assetId ?? '');
      if (ticket?.ownerId !== viewerId || !world.uploads.has(ticket.assetId)) return NOT_FOUND;
      if (!ticket.put) return failure(409, 'Video hali yuklanmagan', 'CONFLICT');
      const number = (name: string) => Number(form?.get(name) ?? Number.NaN);
      const poster = form?.get('poster');
      // The poster comes back as the thumbnail, inline: the shell's policy refuses http images.
      const thumbUrl =
        poster instanceof File && poster.size > 0
          ? `data:image/jpeg;base64,${Buffer.from(await poster.arrayBuffer()).toString('base64')}`
          : null;
      const asset = {
        id: ticket.assetId,
        kind: 'VIDEO',
        status: 'READY',
        url: `${origin}/files/${ticket.assetId}`,
        thumbUrl,
        mimeType: 'video/mp4',
        byteSize: ticket.byteSize,
        width: number('width'),
        height: number('height'),
        durationMs: number('durationMs'),
      };
      world.uploads.set(ticket.assetId, { asset, bytes: new Uint8Array() });
      book.tickets.delete(ticket.assetId);
      return ok(asset);
    },
  },
];

export const VIDEO_TICKET_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/video-storage/faults',
    /** {faults: ["too-large" | "drop", ...]}: what the next PUTs meet, first one next. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const faults = Array.isArray(input.faults) ? input.faults : [];
      const book = bookOf(stand.world);
      book.faults = faults.filter((fault): fault is PutFault =>
        PUT_FAULTS.some((known) => known === fault),
      );
      return ok({ faults: book.faults });
    },
  },
  {
    method: 'POST',
    path: '/video-storage/speed',
    /** {bytesPerSecond: number | null}: the storage's receive speed, for running PUTs too. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const speed = input.bytesPerSecond;
      const book = bookOf(stand.world);
      book.bytesPerSecond = typeof speed === 'number' && speed > 0 ? speed : null;
      return ok({ bytesPerSecond: book.bytesPerSecond });
    },
  },
  {
    method: 'GET',
    path: '/video-storage/requests',
    /** Every request the storage listener saw, preflights included, with bytes received. */
    handle: ({ stand }: ControlContext): Reply => ok(bookOf(stand.world).log),
  },
];

export interface VideoStorageOptions {
  readonly host: string;
  readonly isAllowedOrigin: (origin: string | undefined) => boolean;
  /** The API log's next sequence number: the storage's PUTs are logged among the API's. */
  readonly nextSeq: () => number;
  /** The scripted answer for a request, used up as the API's are. */
  readonly takeScript: (method: string, path: string) => Script | undefined;
  readonly log: (line: string) => void;
}

export interface VideoStorage {
  close(): Promise<void>;
}

function answer(response: ServerResponse, reply: Reply): void {
  const text = reply.body === undefined ? '' : JSON.stringify(reply.body);
  response.writeHead(reply.status, text === '' ? {} : { 'Content-Type': 'application/json' });
  response.end(text);
}

function preflight(
  request: IncomingMessage,
  response: ServerResponse,
  allowed: boolean,
  entry: StorageEntry,
): void {
  const method = header(request, 'access-control-request-method');
  const asked = (entry.requestedHeaders ?? '')
    .toLowerCase()
    .split(',')
    .map((name) => name.trim())
    .filter((name) => name !== '');
  const refused =
    !allowed ||
    !STORAGE_PUT.test(entry.path) ||
    method !== 'PUT' ||
    asked.some((name) => !ALLOWED_REQUEST_HEADERS.includes(name));
  if (refused) {
    // Without the allow headers the browser gives the page a network error and sends nothing.
    response.removeHeader('Access-Control-Allow-Origin');
    response.removeHeader('Vary');
    entry.status = 403;
    response.writeHead(403).end();
    return;
  }
  entry.status = 204;
  response
    .writeHead(204, {
      'Access-Control-Allow-Methods': 'PUT',
      'Access-Control-Allow-Headers': ALLOWED_REQUEST_HEADERS.join(', '),
      'Access-Control-Max-Age': PREFLIGHT_MAX_AGE_S,
    })
    .end();
}

/** Reads the body at the storage's speed; stops early when `stopAt` bytes have come. */
async function receive(
  request: IncomingMessage,
  book: TicketBook,
  counted: { size: number },
  entry: StorageEntry,
  stopAt: number,
): Promise<void> {
  for await (const chunk of request as AsyncIterable<Buffer>) {
    entry.received += chunk.length;
    counted.size = entry.received;
    if (entry.received >= stopAt) return;
    // While this waits the stream is not read, so the sender is held back too.
    if (book.bytesPerSecond !== null) await delay((chunk.length * 1000) / book.bytesPerSecond);
  }
}

async function put(
  stand: StandInState,
  options: VideoStorageOptions,
  request: IncomingMessage,
  response: ServerResponse,
  entry: StorageEntry,
  assetId: string,
): Promise<void> {
  const world = stand.world;
  const book = bookOf(world);
  const counted = { type: entry.contentType, size: 0 };
  const logged: LoggedRequest = {
    seq: options.nextSeq(),
    at: entry.at,
    method: 'PUT',
    path: entry.path,
    query: {},
    headers: {
      authorization: entry.authorization,
      contentType: entry.contentType,
      accept: header(request, 'accept'),
      origin: entry.origin,
    },
    body: counted,
    status: null,
  };
  stand.requests.push(logged);
  const finish = (reply: Reply | 'drop') => {
    const status = reply === 'drop' ? 0 : reply.status;
    entry.status = status;
    logged.status = status;
    if (reply === 'drop') response.socket?.destroy();
    else answer(response, reply);
  };

  const script = options.takeScript('PUT', entry.path);
  const fault = script === undefined ? book.faults.shift() : undefined;
  const ticket = book.tickets.get(assetId);
  const stopAt = fault === 'drop' ? Math.max(1, Math.floor((ticket?.byteSize ?? 2) / 2)) : Infinity;
  try {
    await receive(request, book, counted, entry, stopAt);
  } catch {
    // The sender went away (a cancelled upload): nothing to answer.
    entry.status = 0;
    logged.status = 0;
    return;
  }
  if (script !== undefined) {
    if (script.delayMs !== undefined) await delay(script.delayMs);
    if (script.fail === 'network') finish('drop');
    else if (script.status !== undefined) finish({ status: script.status, body: script.body });
    if (script.fail === 'network' || script.status !== undefined) return;
  }
  if (fault === 'drop') {
    finish('drop');
    return;
  }
  if (entry.authorization !== null) {
    finish(TOKEN_REFUSED);
    return;
  }
  if (fault === 'too-large') {
    finish(TOO_LARGE);
    return;
  }
  if (!ticket || !world.uploads.has(ticket.assetId)) {
    finish(NOT_FOUND);
    return;
  }
  ticket.put = true;
  finish({ status: 200, body: {} });
}

/** Starts the storage listener beside the stand-in whose origin `stand.origin` names. */
export async function startVideoStorage(
  stand: StandInState,
  options: VideoStorageOptions,
): Promise<VideoStorage> {
  const apiOrigin = stand.origin;
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://storage');
    const origin = header(request, 'origin');
    const allowed = origin !== null && options.isAllowedOrigin(origin);
    if (allowed) {
      response.setHeader('Access-Control-Allow-Origin', origin);
      response.setHeader('Vary', 'Origin');
    }
    const entry: StorageEntry = {
      at: now(),
      method: request.method ?? 'GET',
      path: url.pathname,
      origin,
      authorization: header(request, 'authorization'),
      contentType: header(request, 'content-type'),
      requestedHeaders: header(request, 'access-control-request-headers'),
      received: 0,
      status: null,
    };
    bookOf(stand.world).log.push(entry);
    if (entry.method === 'OPTIONS') {
      preflight(request, response, allowed, entry);
      return;
    }
    const assetId = STORAGE_PUT.exec(url.pathname)?.[1];
    if (entry.method !== 'PUT' || assetId === undefined) {
      entry.status = 404;
      request.resume();
      answer(response, NOT_FOUND);
      return;
    }
    put(stand, options, request, response, entry, assetId).catch((error: unknown) => {
      options.log(`video storage: ${error instanceof Error ? error.message : String(error)}`);
      response.destroy();
    });
  });
  answerOnFreshConnections(server);
  await new Promise<void>((listening, failed) => {
    server.once('error', failed);
    server.listen(0, options.host, () => {
      server.off('error', failed);
      listening();
    });
  });
  storagePorts.set(apiOrigin, (server.address() as AddressInfo).port);
  return {
    close: () =>
      new Promise<void>((closed) => {
        storagePorts.delete(apiOrigin);
        server.closeAllConnections();
        server.close(() => {
          closed();
        });
      }),
  };
}
