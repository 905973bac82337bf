// Test support: the shell's HTTP fetch ("plugin:http|…") on a fake shell, answering from served
// responses with the shell's scope (https on the media hosts) and body limit. Only tests import it.
import mediaFetchHosts from '../../config/media-fetch-hosts.json';
import { NativeFailure, type FakeShell } from './fake-desktop-shell';

export interface FakeHttpResponse {
  readonly status?: number;
  readonly statusText?: string;
  readonly headers?: Readonly<Record<string, string>>;
  /** The body, or its length in bytes (generated). */
  readonly body?: Uint8Array | number;
  /** The send fails with this text. */
  readonly failure?: string;
}

export interface FakeHttpFetchOptions {
  /** Bytes per body piece. */
  readonly pieceBytes?: number;
  /** Acts as a shell that applies no body limit of its own. */
  readonly ignoreMaxBodySize?: boolean;
}

export interface FakeHttpFetch {
  /** Answers GETs of `url`. Other URLs of the media hosts answer 404. */
  serve(url: string, response: FakeHttpResponse): void;
  /** Body bytes handed to the page, per URL. */
  bytesRead(url: string): number;
  /** URLs whose body the page cancelled. */
  readonly cancelledBodies: string[];
  /** Requests and bodies the page has not finished or cancelled. */
  openResources(): number;
}

const SCOPE_REFUSAL = 'url not allowed on the configured scope: ';

function inScope(url: string): boolean {
  try {
    const target = new URL(url);
    return (
      target.protocol === 'https:' &&
      target.port === '' &&
      mediaFetchHosts.hosts.includes(target.hostname)
    );
  } catch {
    return false;
  }
}

function encodeBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

interface Body {
  readonly url: string;
  readonly bytes: Uint8Array;
  offset: number;
  readonly limit: number;
}

export function installFakeHttpFetch(
  shell: FakeShell,
  options: FakeHttpFetchOptions = {},
): FakeHttpFetch {
  const pieceBytes = options.pieceBytes ?? 256 * 1024;
  const served = new Map<string, FakeHttpResponse>();
  const read = new Map<string, number>();
  const cancelledBodies: string[] = [];
  const requests = new Map<number, { url: string; limit: number }>();
  const bodies = new Map<number, Body>();
  let nextRid = 1000;

  const rid = (args: Record<string, unknown>): number => {
    if (typeof args.rid !== 'number') throw new NativeFailure('invalid args `rid`');
    return args.rid;
  };

  shell.on('plugin:http|fetch', (args) => {
    const config = args.clientConfig as { url?: unknown; method?: unknown; maxBodySize?: unknown };
    if (typeof config !== 'object' || typeof config.url !== 'string') {
      throw new NativeFailure('invalid args `clientConfig`');
    }
    if (!inScope(config.url)) throw new NativeFailure(SCOPE_REFUSAL + config.url);
    const limit =
      typeof config.maxBodySize === 'number' && !options.ignoreMaxBodySize
        ? config.maxBodySize
        : Number.MAX_SAFE_INTEGER;
    const id = nextRid++;
    requests.set(id, { url: config.url, limit });
    return id;
  });

  shell.on('plugin:http|fetch_send', (args) => {
    const id = rid(args);
    const request = requests.get(id);
    if (!request) throw new NativeFailure(`resource id ${id} is invalid`);
    requests.delete(id);
    const response = served.get(request.url) ?? { status: 404 };
    if (response.failure !== undefined) throw new NativeFailure(response.failure);
    const body = response.body ?? new Uint8Array(0);
    const bytes = typeof body === 'number' ? new Uint8Array(body).fill(7) : body;
    const headers = Object.entries(response.headers ?? {});
    const length = headers.find(([name]) => name.toLowerCase() === 'content-length')?.[1];
    if (length !== undefined && Number(length) > request.limit) {
      throw new NativeFailure(
        `the response body of ${length} bytes is larger than the limit of ${request.limit} bytes`,
      );
    }
    const bodyRid = nextRid++;
    bodies.set(bodyRid, { url: request.url, bytes, offset: 0, limit: request.limit });
    return {
      status: response.status ?? 200,
      statusText: response.statusText ?? '',
      url: request.url,
      headers,
      rid: bodyRid,
    };
  });

  shell.on('plugin:http|fetch_read_body', (args) => {
    const id = rid(args);
    const body = bodies.get(id);
    if (!body) throw new NativeFailure(`resource id ${id} is invalid`);
    if (body.offset >= body.bytes.length) {
      bodies.delete(id);
      return { data: '', done: true };
    }
    const piece = body.bytes.subarray(body.offset, body.offset + pieceBytes);
    if (body.offset + piece.length > body.limit) {
      bodies.delete(id);
      throw new NativeFailure(`the response body is larger than the limit of ${body.limit} bytes`);
    }
    body.offset += piece.length;
    read.set(body.url, (read.get(body.url) ?? 0) + piece.length);
    return { data: encodeBase64(piece), done: false };
  });

  shell.on('plugin:http|fetch_cancel', (args) => {
    const id = rid(args);
    if (!requests.delete(id)) throw new NativeFailure(`resource id ${id} is invalid`);
    return null;
  });

  shell.on('plugin:http|fetch_cancel_body', (args) => {
    const id = rid(args);
    const body = bodies.get(id);
    if (!body) throw new NativeFailure(`resource id ${id} is invalid`);
    bodies.delete(id);
    cancelledBodies.push(body.url);
    return null;
  });

  return {
    serve(url, response) {
      served.set(url, response);
    },
    bytesRead: (url) => read.get(url) ?? 0,
    cancelledBodies,
    openResources: () => requests.size + bodies.size,
  };
}
