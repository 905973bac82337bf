// The fake of the shell's HTTP fetch commands, answered over a fake shell (fake-shell.test-support)
// from served responses with the shell's scope and body limit: in unit tests directly, in browser
// pages as a script injected after the fake shell's own.
import mediaFetchHosts from '../../../config/media-fetch-hosts.json';
import { FAKE_SHELL_CONTROL, type FakeShellControl } from './fake-shell.test-support';
import { HTTP_FETCH_COMMANDS } from './http-fetch';

export interface FakeHttpResponse {
  readonly status?: number;
  readonly statusText?: string;
  readonly headers?: Readonly<Record<string, string>>;
  /** The body, or its length in bytes (generated; the only form a page can be handed). */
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

/** Everything the fake fetch is built from; plain data, so it can travel into a page. */
export interface FakeHttpFetchSetup {
  readonly pieceBytes: number;
  readonly ignoreMaxBodySize: boolean;
  /** The hosts of the shell's fetch scope (https, default port). */
  readonly hosts: readonly string[];
  readonly commands: typeof HTTP_FETCH_COMMANDS;
}

export interface FakeHttpFetch {
  /** Answers GETs of `url`. Other URLs of the scope answer 404. */
  serve(url: string, response: FakeHttpResponse): void;
  /** Body bytes handed to the page, per URL. */
  bytesRead(url: string): number;
  /** URLs whose body the page cancelled. */
  readonly cancelledBodies: string[];
  /** Requests and bodies the page has not finished or cancelled. */
  openResources(): number;
}

/** The plain-data setup of a fake fetch with `options`, scoped as the shell's. */
export function fakeHttpFetchSetup(options: FakeHttpFetchOptions = {}): FakeHttpFetchSetup {
  return {
    pieceBytes: options.pieceBytes ?? 256 * 1024,
    ignoreMaxBodySize: options.ignoreMaxBodySize ?? false,
    hosts: mediaFetchHosts.hosts,
    commands: HTTP_FETCH_COMMANDS,
  };
}

/**
 * Answers the shell's fetch commands on `shell` from served responses, with the shell's scope and
 * body limit. Like createFakeShell it may run inside a page (as an extendFakeShell extension), so
 * it uses nothing from outside its own body.
 */
export function answerHttpFetch(shell: FakeShellControl, setup: FakeHttpFetchSetup): FakeHttpFetch {
  type Args = Record<string, unknown>;
  interface Body {
    readonly url: string;
    readonly bytes: Uint8Array;
    offset: number;
    readonly limit: number;
  }
  const fail = (text: string): never => {
    throw new Error(text);
  };
  const inScope = (url: string): boolean => {
    try {
      const target = new URL(url);
      return (
        target.protocol === 'https:' && target.port === '' && setup.hosts.includes(target.hostname)
      );
    } catch {
      return false;
    }
  };
  const encodeBase64 = (bytes: Uint8Array): string => {
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary);
  };
  const served = new Map<string, FakeHttpResponse>();
  const read = new Map<string, number>();
  const cancelledBodies: string[] = [];
  const requests = new Map<number, { url: string; limit: number }>();
  const bodies = new Map<number, Body>();
  let nextRid = 1000;
  const rid = (args: Args): number =>
    typeof args.rid === 'number' ? args.rid : fail('invalid args `rid`');
  const keys = setup.commands;

  shell.on(keys.fetch, (args) => {
    const config = args.clientConfig as { url?: unknown; maxBodySize?: unknown } | undefined;
    if (typeof config !== 'object' || typeof config.url !== 'string') {
      return fail('invalid args `clientConfig`');
    }
    if (!inScope(config.url)) fail(`url not allowed on the configured scope: ${config.url}`);
    const limit =
      typeof config.maxBodySize === 'number' && !setup.ignoreMaxBodySize
        ? config.maxBodySize
        : Number.MAX_SAFE_INTEGER;
    const id = nextRid++;
    requests.set(id, { url: config.url, limit });
    return id;
  });

  shell.on(keys.send, (args) => {
    const id = rid(args);
    const request = requests.get(id) ?? fail(`resource id ${id} is invalid`);
    requests.delete(id);
    const response = served.get(request.url) ?? { status: 404 };
    if (response.failure !== undefined) fail(response.failure);
    const body = response.body ?? new Uint8Array(0);
    const bytes = typeof body === 'number' ? new Uint8Array(body).fill(7) : body;
    const headers = Object.entries(response.headers ?? {});
    const length = headers.find(([name]) => name.toLowerCase() === 'content-length')?.[1];
    if (length !== undefined && Number(length) > request.limit) {
      fail(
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

  shell.on(keys.readBody, (args) => {
    const id = rid(args);
    const body = bodies.get(id) ?? fail(`resource id ${id} is invalid`);
    if (body.offset >= body.bytes.length) {
      bodies.delete(id);
      return { data: '', done: true };
    }
    const piece = body.bytes.subarray(body.offset, body.offset + setup.pieceBytes);
    if (body.offset + piece.length > body.limit) {
      bodies.delete(id);
      fail(`the response body is larger than the limit of ${body.limit} bytes`);
    }
    body.offset += piece.length;
    read.set(body.url, (read.get(body.url) ?? 0) + piece.length);
    return { data: encodeBase64(piece), done: false };
  });

  shell.on(keys.cancel, (args) => {
    const id = rid(args);
    if (!requests.delete(id)) fail(`resource id ${id} is invalid`);
    return null;
  });

  shell.on(keys.cancelBody, (args) => {
    const id = rid(args);
    const body = bodies.get(id) ?? fail(`resource id ${id} is invalid`);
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

/** The page property under which an injected fake fetch's control is reachable. */
export const FAKE_HTTP_FETCH_CONTROL = '__TAVLO_FAKE_HTTP_FETCH__';

/**
 * The source of a script that makes the page's fake shell (installed by fakeShellScript before
 * it) answer the fetch commands from `served`, with its control on
 * `window[FAKE_HTTP_FETCH_CONTROL]`. Bodies travel as lengths only.
 */
export function fakeHttpFetchScript(
  setup: FakeHttpFetchSetup,
  served: Readonly<Record<string, FakeHttpResponse & { readonly body?: number }>>,
): string {
  return `(() => {
    const __name = (target) => target;
    const shell = window[${JSON.stringify(FAKE_SHELL_CONTROL)}];
    const control = (${answerHttpFetch.toString()})(shell, ${JSON.stringify(setup)});
    for (const [url, response] of Object.entries(${JSON.stringify(served)})) {
      control.serve(url, response);
    }
    Object.defineProperty(window, ${JSON.stringify(FAKE_HTTP_FETCH_CONTROL)}, { value: control });
  })();`;
}

/** Lets `shell` answer the fetch commands (unit tests); see answerHttpFetch. */
export function installFakeHttpFetch(
  shell: FakeShellControl,
  options: FakeHttpFetchOptions = {},
): FakeHttpFetch {
  return answerHttpFetch(shell, fakeHttpFetchSetup(options));
}
