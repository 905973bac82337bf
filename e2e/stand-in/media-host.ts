// The stand-in's media host: the generated files under /media/<name> with their exact type and
// length, byte ranges answered 206, and faults the tests arm through the control interface.
import { readFile } from 'node:fs/promises';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { MEDIA_DIR, MEDIA_FILES } from './media-files';

export const MEDIA_PATH = '/media/';

/** A fault of one file, kept until reset: an error status, a delay, another type, no length. */
export interface MediaFault {
  readonly file: string;
  readonly status?: number;
  readonly delayMs?: number;
  readonly contentType?: string;
  /** Sent chunked, without Content-Length. */
  readonly chunked?: boolean;
}

export interface MediaRequest {
  readonly file: string;
  readonly range: string | null;
  readonly status: number;
}

const TYPES = new Map(MEDIA_FILES.map((file) => [file.name, file.type]));
const RANGE = /^bytes=(\d*)-(\d*)$/;

export class MediaHost {
  private faults = new Map<string, MediaFault>();
  readonly requests: MediaRequest[] = [];

  reset(): void {
    this.faults.clear();
    this.requests.length = 0;
  }

  arm(fault: MediaFault): void {
    this.faults.set(fault.file, { ...this.faults.get(fault.file), ...fault });
  }

  /** Answers a /media/ path; false for any other path. */
  async handle(request: IncomingMessage, response: ServerResponse, path: string): Promise<boolean> {
    if (!path.startsWith(MEDIA_PATH)) return false;
    const file = decodeURIComponent(path.slice(MEDIA_PATH.length));
    const range = request.headers.range ?? null;
    const log = (status: number) => this.requests.push({ file, range, status });
    const type = TYPES.get(file);
    const fault = this.faults.get(file);
    if (fault?.delayMs !== undefined) await new Promise((done) => setTimeout(done, fault.delayMs));
    if (type === undefined || fault?.status !== undefined) {
      const status = fault?.status ?? 404;
      log(status);
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Topilmadi');
      return true;
    }
    const bytes = await readFile(`${MEDIA_DIR}${file}`);
    const headers: Record<string, string> = {
      'Content-Type': fault?.contentType ?? type,
      'Accept-Ranges': 'bytes',
      'Cache-Control': 'no-store',
    };
    let body = bytes;
    let status = 200;
    const wanted = fault?.chunked === true ? null : RANGE.exec(range ?? '');
    if (wanted) {
      const [, from = '', to = ''] = wanted;
      const start = from === '' ? Math.max(0, bytes.length - Number(to)) : Number(from);
      const end =
        from === '' || to === '' ? bytes.length - 1 : Math.min(Number(to), bytes.length - 1);
      if (start >= bytes.length || start > end) {
        log(416);
        response.writeHead(416, { 'Content-Range': `bytes */${bytes.length}` }).end();
        return true;
      }
      body = bytes.subarray(start, end + 1);
      status = 206;
      headers['Content-Range'] = `bytes ${start}-${end}/${bytes.length}`;
    }
    if (fault?.chunked !== true) headers['Content-Length'] = String(body.length);
    log(status);
    response.writeHead(status, headers);
    if (request.method === 'HEAD') {
      response.end();
      return true;
    }
    if (fault?.chunked === true) {
      // Several writes without a length go out chunked.
      const half = Math.ceil(body.length / 2);
      response.write(body.subarray(0, half));
      response.end(body.subarray(half));
      return true;
    }
    response.end(body);
    return true;
  }
}
