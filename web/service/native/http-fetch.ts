// The shell's HTTP fetch: a request is created, sent, and its body pulled piece by piece, so the
// reader decides when to stop. Only `main` is granted it, for https on the media hosts. A plain
// browser has none: its pages load media themselves, and what they cannot reach stays unreached.
import { z } from 'zod';
import { invoke, invokeChecked, isDesktopShell, UnexpectedAnswerError } from './bridge';

/** The shell's HTTP fetch commands. */
export const HTTP_FETCH_COMMANDS = {
  fetch: 'plugin:http|fetch',
  send: 'plugin:http|fetch_send',
  readBody: 'plugin:http|fetch_read_body',
  cancel: 'plugin:http|fetch_cancel',
  cancelBody: 'plugin:http|fetch_cancel_body',
} as const;

const FETCH = HTTP_FETCH_COMMANDS.fetch;
const FETCH_SEND = HTTP_FETCH_COMMANDS.send;
const FETCH_READ_BODY = HTTP_FETCH_COMMANDS.readBody;
const FETCH_CANCEL = HTTP_FETCH_COMMANDS.cancel;
const FETCH_CANCEL_BODY = HTTP_FETCH_COMMANDS.cancelBody;

/** True when a native fetch is there to reach media the page itself cannot load. */
export function hasNativeFetch(): boolean {
  return isDesktopShell();
}

const ResourceIdSchema = z.number().int().nonnegative();

const SendAnswerSchema = z.object({
  status: z.number().int(),
  statusText: z.string(),
  url: z.string(),
  headers: z.array(z.tuple([z.string(), z.string()])),
  rid: ResourceIdSchema,
});

const BodyPieceSchema = z.object({ data: z.string(), done: z.boolean() });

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

/**
 * Sends a request through the shell and returns once its head has arrived. Outside the shell it
 * rejects without sending anything (ask hasNativeFetch() first).
 */
export async function nativeFetch(request: NativeFetchRequest): Promise<NativeFetchResponse> {
  const clientConfig: Record<string, unknown> = {
    method: request.method ?? 'GET',
    url: request.url,
  };
  if (request.maxBodySize !== undefined) clientConfig.maxBodySize = request.maxBodySize;
  const requestRid = await invokeChecked(FETCH, { clientConfig }, ResourceIdSchema);
  let answer: z.infer<typeof SendAnswerSchema>;
  try {
    answer = await invokeChecked(FETCH_SEND, { rid: requestRid }, SendAnswerSchema);
  } catch (failure: unknown) {
    // The shell releases the request once the send is answered; only a shape fault leaves it.
    if (failure instanceof UnexpectedAnswerError) {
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
        piece = await invokeChecked(FETCH_READ_BODY, { rid: bodyRid }, BodyPieceSchema);
      } catch (failure: unknown) {
        // The shell released the body with its failure, but not on a shape fault.
        if (failure instanceof UnexpectedAnswerError) await cancelBody();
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
