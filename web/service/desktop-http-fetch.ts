// The shell's HTTP fetch ("plugin:http|…"): a request is created, sent, and its body pulled piece
// by piece, so the reader decides when to stop. Only `main` is granted it, for https on the
// media hosts; in a browser there is none (callers test isDesktopShell() first).
import { z } from 'zod';
import { invoke } from './desktop-bridge';

const FETCH = 'plugin:http|fetch';
const FETCH_SEND = 'plugin:http|fetch_send';
const FETCH_READ_BODY = 'plugin:http|fetch_read_body';
const FETCH_CANCEL = 'plugin:http|fetch_cancel';
const FETCH_CANCEL_BODY = 'plugin:http|fetch_cancel_body';

const ResourceIdSchema = z.number().int().nonnegative();

const SendAnswerSchema = z.object({
  status: z.number().int(),
  statusText: z.string(),
  url: z.string(),
  headers: z.array(z.tuple([z.string(), z.string()])),
  rid: ResourceIdSchema,
});

const BodyPieceSchema = z.object({ data: z.string(), done: z.boolean() });

/** A native answer that does not have the agreed shape. */
export class NativeFetchShapeError extends Error {
  constructor(command: string) {
    super(`${command} answered in an unexpected shape`);
    this.name = 'NativeFetchShapeError';
  }
}

function parse<T>(schema: z.ZodType<T>, value: unknown, command: string): T {
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw new NativeFetchShapeError(command);
  return parsed.data;
}

function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export interface NativeFetchRequest {
  readonly url: string;
  readonly method?: 'GET' | 'HEAD';
  /** The shell refuses a larger announced body, and stops one that grows past it. */
  readonly maxBodySize?: number;
}

export interface NativeFetchResponse {
  readonly status: number;
  readonly statusText: string;
  /** The final URL, after redirects. */
  readonly url: string;
  /** A header's value (names compared without case), or null. */
  header(name: string): string | null;
  /** The body's next piece, or null at its end. */
  readPiece(): Promise<Uint8Array<ArrayBuffer> | null>;
  /** Stops reading the body; the shell closes the transfer. Never rejects. */
  cancelBody(): Promise<void>;
}

/** Sends a request through the shell and returns once its head has arrived. */
export async function nativeFetch(request: NativeFetchRequest): Promise<NativeFetchResponse> {
  const clientConfig: Record<string, unknown> = {
    method: request.method ?? 'GET',
    url: request.url,
  };
  if (request.maxBodySize !== undefined) clientConfig.maxBodySize = request.maxBodySize;
  const requestRid = parse(ResourceIdSchema, await invoke(FETCH, { clientConfig }), FETCH);
  let answer: z.infer<typeof SendAnswerSchema>;
  try {
    answer = parse(SendAnswerSchema, await invoke(FETCH_SEND, { rid: requestRid }), FETCH_SEND);
  } catch (failure: unknown) {
    // The shell releases the request once the send is answered; only a shape fault leaves it.
    if (failure instanceof NativeFetchShapeError) {
      await invoke(FETCH_CANCEL, { rid: requestRid }).catch(() => undefined);
    }
    throw failure;
  }
  const bodyRid = answer.rid;
  let ended = false;
  const headers = answer.headers.map(([name, value]) => [name.toLowerCase(), value] as const);
  const cancelBody = async () => {
    if (ended) return;
    ended = true;
    await invoke(FETCH_CANCEL_BODY, { rid: bodyRid }).catch(() => undefined);
  };
  return {
    status: answer.status,
    statusText: answer.statusText,
    url: answer.url,
    header(name) {
      const wanted = name.toLowerCase();
      return headers.find(([key]) => key === wanted)?.[1] ?? null;
    },
    async readPiece() {
      if (ended) return null;
      let piece: z.infer<typeof BodyPieceSchema>;
      try {
        piece = parse(
          BodyPieceSchema,
          await invoke(FETCH_READ_BODY, { rid: bodyRid }),
          FETCH_READ_BODY,
        );
      } catch (failure: unknown) {
        // The shell released the body with its failure, but not on a shape fault.
        if (failure instanceof NativeFetchShapeError) await cancelBody();
        ended = true;
        throw failure;
      }
      if (piece.done) ended = true;
      if (piece.data === '') return ended ? null : new Uint8Array(0);
      return decodeBase64(piece.data);
    },
    cancelBody,
  };
}
