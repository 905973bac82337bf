// Past 500 lines as test tooling: one stand-in's HTTP, socket and file serving, started together.
// A local stand-in of the service for end-to-end tests and the demo: the HTTP API under
// "/api/v1/<environment>", the real-time socket, uploaded files, optionally the built client, and
// a control interface under "/__control/" through which tests steer it.

import { onPersonCallClientEvent, setPersonCallDemo } from './person-call';
import { holdsCallEvent } from './call-events';
import { setComposerDemo } from './composer';
import { readFile, stat } from 'node:fs/promises';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { Server as SocketServer } from 'socket.io';
import { startDemoActivity } from './activity';
import { startVideoStorage } from './video-tickets';
import { answerOnFreshConnections } from './fresh-connections';
import { adminControl } from './admin-routes';
import { failure, type Reply } from './reply';
import { findRoute } from './api';
import { findControlRoute } from './control-routes';
import type { LoggedRequest, Script, StandInState } from './control-context';
import { MediaHost } from './media-host';
import { FAKE_MAPS_PATH, fakeMapsScript } from './maps';
import { startDemoTyping } from './message-row';
import { seedTimelineDemo } from './timeline';
import { seedThreadsDemo } from './threads';
import { seedChatDemo, startChatDemo } from './chats';
import { seedDiscovery } from './new-conversation';
import { seededWorld } from './seeded-world';
import { REALTIME_PATH, VIEWER_ID, now, type World } from './world';

export interface StandInOptions {
  /** 0 picks a free port. */
  readonly port?: number;
  readonly host?: string;
  /** Pairings are approved by themselves after `demoApprovalMs`. */
  readonly demo?: boolean;
  readonly demoApprovalMs?: number;
  /** The demo's people stay quiet: nobody types or writes, no notification arrives by itself. */
  readonly demoQuiet?: boolean;
  /** Serves this directory (the built client) for every other path, with index.html fallback. */
  readonly staticDir?: string;
  readonly log?: (line: string) => void;
}

export interface StandIn {
  /** The origin, e.g. "http://127.0.0.1:41234". */
  readonly url: string;
  readonly world: () => World;
  close(): Promise<void>;
}

export type { ClientEvent, LoggedRequest, Script } from './control-context';

const API_PATH = /^\/api\/v1\/[^/]+(\/.*)$/;
const ALLOWED_ORIGINS = [
  /^http:\/\/(?:localhost|127\.0\.0\.1|\[::1\])(?::\d+)?$/,
  /^tavlo:\/\/localhost$/,
];
const MAX_BODY_BYTES = 80 * 1024 * 1024;
const DEFAULT_DEMO_APPROVAL_MS = 4000;

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
  '.map': 'application/json',
};

/** "http://localhost:PORT" when the client came by that name to this stand-in's port. */
function loopbackOrigin(host: string | null, origin: string): string | undefined {
  const port = new URL(origin).port;
  return host === `localhost:${port}` ? `http://${host}` : undefined;
}

export function isAllowedOrigin(origin: string | undefined): boolean {
  return origin !== undefined && ALLOWED_ORIGINS.some((pattern) => pattern.test(origin));
}

function header(request: IncomingMessage, name: string): string | null {
  const value = request.headers[name];
  return Array.isArray(value) ? (value[0] ?? null) : (value ?? null);
}

async function readBody(request: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of request as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > MAX_BODY_BYTES) throw new Error('body too large');
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

function send(response: ServerResponse, reply: Reply): void {
  const text = reply.raw ?? (reply.body === undefined ? '' : JSON.stringify(reply.body));
  const contentType =
    reply.contentType ??
    (reply.raw === undefined ? 'application/json' : 'text/plain; charset=utf-8');
  response.writeHead(reply.status, text === '' ? {} : { 'Content-Type': contentType });
  response.end(text);
}

function matchesScript(script: Script, method: string, path: string): boolean {
  if (script.method !== undefined && script.method.toUpperCase() !== method) return false;
  const want = script.path.split('/');
  const have = path.split('/');
  return (
    want.length === have.length && want.every((part, index) => part === '*' || part === have[index])
  );
}

function delay(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

async function describeBody(
  contentType: string | null,
  raw: Buffer,
): Promise<{
  logged: unknown;
  json: unknown;
  form: FormData | null;
  invalidJson: boolean;
}> {
  if (raw.length === 0) return { logged: null, json: undefined, form: null, invalidJson: false };
  // Video bytes put to an upload ticket are logged by their size only.
  if (contentType?.startsWith('video/') === true) {
    return {
      logged: { type: contentType, size: raw.length },
      json: undefined,
      form: null,
      invalidJson: false,
    };
  }
  if (contentType?.startsWith('multipart/form-data') === true) {
    const form = await new Request('http://stand-in/', {
      method: 'POST',
      headers: { 'Content-Type': contentType },
      body: new Uint8Array(raw),
    }).formData();
    const fields: Record<string, unknown> = {};
    for (const [name, value] of form.entries()) {
      fields[name] =
        typeof value === 'string'
          ? value
          : { fileName: value.name, type: value.type, size: value.size };
    }
    return { logged: fields, json: undefined, form, invalidJson: false };
  }
  const text = raw.toString('utf8');
  try {
    const json = JSON.parse(text) as unknown;
    return { logged: json, json, form: null, invalidJson: false };
  } catch {
    return { logged: text, json: undefined, form: null, invalidJson: true };
  }
}

export async function startStandIn(options: StandInOptions = {}): Promise<StandIn> {
  const log = options.log ?? (() => undefined);
  const media = new MediaHost();
  let requestSeq = 0;

  const http = createServer((request, response) => {
    handle(request, response).catch((error: unknown) => {
      log(`stand-in: ${error instanceof Error ? error.message : String(error)}`);
      if (!response.headersSent) send(response, failure(500, 'Ichki xatolik', 'INTERNAL'));
      else response.destroy();
    });
  });

  const io = new SocketServer(http, {
    path: REALTIME_PATH,
    cors: {
      origin: (requestOrigin, callback) => {
        callback(null, requestOrigin === undefined || isAllowedOrigin(requestOrigin));
      },
    },
  });

  answerOnFreshConnections(http);

  io.use((socket, next) => {
    const auth = socket.handshake.auth as { token?: unknown };
    const session =
      typeof auth.token === 'string' ? stand.world.sessionByAccess(auth.token) : undefined;
    if (!session?.accessValid) {
      next(new Error('UNAUTHORIZED'));
      return;
    }
    socket.data = { userId: session.userId };
    next();
  });

  io.on('connection', (socket) => {
    const { userId } = socket.data as { userId: string };
    void socket.join(`user:${userId}`);
    socket.onAny((event: string, payload: unknown) => {
      stand.clientEvents.push({ at: now(), userId, event, payload });
      onPersonCallClientEvent(stand, userId, event, payload);
    });
  });

  function emit(event: string, payload: unknown, userId?: string): void {
    if (holdsCallEvent(stand.world, event, payload, userId)) return;
    if (userId === undefined) io.emit(event, payload);
    else io.to(`user:${userId}`).emit(event, payload);
  }

  setPersonCallDemo(options.demo === true);
  setComposerDemo(options.demo === true);
  const stand: StandInState = {
    world: seededWorld(),
    scripts: [],
    requests: [],
    clientEvents: [],
    origin: '',
    media,
    timers: new Set<NodeJS.Timeout>(),
    io,
    demo: options.demo === true,
    emit,
  };

  function scheduleDemoApproval(): void {
    const pairing = stand.world.pendingPairing();
    if (!pairing) return;
    const approvalWorld = stand.world;
    const timer = setTimeout(() => {
      stand.timers.delete(timer);
      if (stand.world === approvalWorld && pairing.status === 'pending') {
        stand.world.approvePairing(pairing);
        log(`stand-in: pairing ${pairing.ticket.verificationCode} approved`);
      }
    }, options.demoApprovalMs ?? DEFAULT_DEMO_APPROVAL_MS);
    stand.timers.add(timer);
  }

  function authorize(request: IncomingMessage): string | Reply {
    const value = header(request, 'authorization');
    const accessToken =
      value?.startsWith('Bearer ') === true ? value.slice('Bearer '.length) : null;
    if (accessToken === null) return failure(401, 'Avtorizatsiya talab qilinadi', 'UNAUTHORIZED');
    const session = stand.world.sessionByAccess(accessToken);
    if (!session?.accessValid) return failure(401, 'Sessiya muddati tugadi', 'SESSION_EXPIRED');
    return session.userId;
  }

  function takeScript(method: string, path: string): Script | undefined {
    const scripted = stand.scripts.find(({ script }) => matchesScript(script, method, path));
    if (!scripted) return undefined;
    scripted.left -= 1;
    if (scripted.left <= 0)
      stand.scripts = stand.scripts.filter((candidate) => candidate !== scripted);
    return scripted.script;
  }

  async function handleApi(
    request: IncomingMessage,
    response: ServerResponse,
    url: URL,
    path: string,
  ): Promise<void> {
    const method = request.method ?? 'GET';
    const contentType = header(request, 'content-type');
    const raw = await readBody(request);
    const body = await describeBody(contentType, raw);
    const entry: LoggedRequest = {
      seq: ++requestSeq,
      at: now(),
      method,
      path,
      query: Object.fromEntries(url.searchParams),
      headers: {
        authorization: header(request, 'authorization'),
        contentType,
        accept: header(request, 'accept'),
        origin: header(request, 'origin'),
      },
      body: body.logged,
      status: null,
    };
    stand.requests.push(entry);
    let loseAnswer = false;
    const reply = (answer: Reply) => {
      if (loseAnswer) {
        // The head and a first byte go out before the cut: a connection cut before any answer is
        // sent again by the browser by itself, which would carry the request out twice.
        entry.status = 0;
        response.writeHead(answer.status, {
          'Content-Type': 'application/json',
          'Content-Length': '4096',
        });
        response.write('{', () => response.socket?.destroy());
        return;
      }
      if (answer.drop === true) {
        entry.status = 0;
        response.socket?.destroy();
        return;
      }
      entry.status = answer.status;
      send(response, answer);
    };

    const script = takeScript(method, path);
    if (script) {
      if (script.delayMs !== undefined) await delay(script.delayMs);
      loseAnswer = script.fail === 'answer';
      if (script.fail === 'network') {
        entry.status = 0;
        response.socket?.destroy();
        return;
      }
      if (script.status !== undefined) {
        reply({
          status: script.status,
          body: script.body,
          raw: script.rawBody,
          contentType: script.contentType,
        });
        return;
      }
    }

    if (body.invalidJson) {
      reply(failure(400, "So'rov o'qib bo'lmadi", 'INVALID_JSON'));
      return;
    }
    const match = findRoute(method, path);
    if (!match) {
      reply(failure(404, 'Bunday manzil yo‘q', 'ROUTE_NOT_FOUND'));
      return;
    }
    let viewerId = '';
    if (match.route.anonymous !== true) {
      const authorized = authorize(request);
      if (typeof authorized !== 'string') {
        reply(authorized);
        return;
      }
      viewerId = authorized;
    }
    const answer = await match.route.handle({
      world: stand.world,
      params: match.params,
      query: url.searchParams,
      body: body.json,
      form: body.form,
      viewerId,
      accessToken:
        viewerId === '' ? '' : (header(request, 'authorization') ?? '').replace(/^Bearer /, ''),
      origin: stand.origin,
      reachedAt: loopbackOrigin(header(request, 'host'), stand.origin),
      emit,
    });
    reply(answer);
    if (options.demo === true && match.route.pattern === '/identity/desktop-pairing') {
      scheduleDemoApproval();
    }
  }

  async function handleControl(
    request: IncomingMessage,
    response: ServerResponse,
    url: URL,
  ): Promise<void> {
    const raw = await readBody(request);
    const input = (raw.length === 0 ? {} : JSON.parse(raw.toString('utf8'))) as Record<
      string,
      unknown
    >;
    const method = request.method ?? 'GET';
    const path = url.pathname.slice('/__control'.length);
    const route = findControlRoute(method, path);
    if (!route) {
      send(response, failure(404, `Unknown control ${method} ${path}`, 'NOT_FOUND'));
      return;
    }
    send(response, await route.handle({ stand, input, query: url.searchParams }));
  }

  async function serveFile(response: ServerResponse, file: string): Promise<boolean> {
    try {
      if (!(await stat(file)).isFile()) return false;
    } catch {
      return false;
    }
    response.writeHead(200, {
      'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
    });
    response.end(await readFile(file));
    return true;
  }

  async function handleStatic(response: ServerResponse, path: string): Promise<void> {
    const root = resolve(options.staticDir ?? '.');
    let decoded: string;
    try {
      decoded = decodeURIComponent(path);
    } catch {
      decoded = '/';
    }
    // Only files inside the served directory; everything else falls back to the page.
    const file = normalize(join(root, decoded));
    if (file.startsWith(root + sep) && (await serveFile(response, file))) return;
    if (!(await serveFile(response, join(root, 'index.html')))) {
      send(response, failure(404, 'Topilmadi', 'NOT_FOUND'));
    }
  }

  async function handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? '/', 'http://stand-in');
    const requestOrigin = header(request, 'origin') ?? undefined;
    if (isAllowedOrigin(requestOrigin) && requestOrigin !== undefined) {
      response.setHeader('Access-Control-Allow-Origin', requestOrigin);
      response.setHeader('Vary', 'Origin');
      response.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
      response.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type, Accept');
      response.setHeader('Access-Control-Max-Age', '600');
    }
    if (request.method === 'OPTIONS') {
      response.writeHead(204).end();
      return;
    }
    if (url.pathname.startsWith('/__control/')) {
      await handleControl(request, response, url);
      return;
    }
    const api = API_PATH.exec(url.pathname);
    if (api?.[1] !== undefined) {
      await handleApi(request, response, url, api[1]);
      return;
    }
    if (stand.world.callRooms.handle(request, response, url)) return;
    if (await media.handle(request, response, url.pathname)) return;
    if (url.pathname === FAKE_MAPS_PATH) {
      send(response, fakeMapsScript(stand.world.maps, url));
      return;
    }
    const uploaded = /^\/files\/([^/]+)$/.exec(url.pathname);
    if (uploaded?.[1] !== undefined) {
      const stored = stand.world.uploads.get(uploaded[1]);
      if (!stored) {
        send(response, failure(404, 'Topilmadi', 'NOT_FOUND'));
        return;
      }
      response.writeHead(200, { 'Content-Type': stored.asset.mimeType });
      response.end(stored.bytes);
      return;
    }
    if (options.staticDir !== undefined) {
      await handleStatic(response, url.pathname);
      return;
    }
    send(response, failure(404, 'Topilmadi', 'NOT_FOUND'));
  }

  await new Promise<void>((listening, failed) => {
    http.once('error', failed);
    http.listen(options.port ?? 0, options.host ?? '127.0.0.1', () => {
      http.off('error', failed);
      listening();
    });
  });
  const address = http.address() as AddressInfo;
  const host = address.family === 'IPv6' ? `[${address.address}]` : address.address;
  stand.origin = `http://${host}:${address.port}`;
  // The demo's media links name the address the stand-in listens on.
  stand.world = seededWorld(stand.origin);
  const videoStorage = await startVideoStorage(stand, {
    host: options.host ?? '127.0.0.1',
    isAllowedOrigin,
    nextSeq: () => ++requestSeq,
    takeScript,
    log,
  });
  if (stand.demo) {
    seedTimelineDemo(stand.world);
    seedThreadsDemo(stand.world);
    seedChatDemo(stand.world);
    seedDiscovery(stand.world);
    if (options.demoQuiet !== true) {
      stand.timers.add(startDemoTyping(emit));
      stand.timers.add(startDemoActivity(() => stand.world, emit));
      stand.timers.add(startChatDemo(() => stand.world, emit));
    }
    // The demo's viewer runs the admin workspace too.
    adminControl(stand.world, 'super-admin', { userId: VIEWER_ID, isSuperAdmin: true });
  }

  return {
    url: stand.origin,
    world: () => stand.world,
    async close() {
      for (const timer of stand.timers) clearTimeout(timer);
      const closed = new Promise<void>((done) => {
        void io.close(() => {
          done();
        });
      });
      // Keep-alive connections would hold the server open.
      http.closeAllConnections();
      await Promise.all([closed, videoStorage.close()]);
    },
  };
}
