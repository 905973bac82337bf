// What the control interface the tests steer the stand-in through is handed: the running
// stand-in's state and the request; and what the stand-in logs and scripts.
import type { Server as SocketServer } from 'socket.io';
import type { MediaHost } from './media-host';
import type { Reply } from './reply';
import type { World } from './world';

/** One request to the API as it arrived. */
export interface LoggedRequest {
  readonly seq: number;
  readonly at: string;
  readonly method: string;
  /** The path after "/api/v1/<environment>", as sent (still percent-encoded). */
  readonly path: string;
  readonly query: Record<string, string>;
  readonly headers: {
    readonly authorization: string | null;
    readonly contentType: string | null;
    readonly accept: string | null;
    readonly origin: string | null;
  };
  /** JSON, text that is not JSON, multipart fields (files as {fileName, type, size}), or null. */
  readonly body: unknown;
  status: number | null;
}

/** A scripted answer, failure or delay for the next matching requests. */
export interface Script {
  /** Any method when absent. */
  readonly method?: string;
  /** An API path; "*" stands for any one segment. */
  readonly path: string;
  readonly status?: number;
  /** Sent as JSON text, exactly as given (no envelope added). */
  readonly body?: unknown;
  /** Sent as it is, for answers that are not JSON. */
  readonly rawBody?: string;
  readonly contentType?: string;
  /** Waits this long before answering (the real answer when no status is scripted). */
  readonly delayMs?: number;
  /**
   * "network": the connection is dropped without an answer; "answer": the request is carried out
   * and its connection dropped in the middle of the answer, so the answer is lost.
   */
  readonly fail?: 'network' | 'answer';
  /** How many requests it applies to; 1 when absent. */
  readonly times?: number;
}

export interface ClientEvent {
  readonly at: string;
  readonly userId: string;
  readonly event: string;
  readonly payload: unknown;
}

/** What a running stand-in holds; the control routes replace or change it in place. */
export interface StandInState {
  world: World;
  scripts: { script: Script; left: number }[];
  requests: LoggedRequest[];
  clientEvents: ClientEvent[];
  /** The stand-in's own origin, known once it listens. */
  origin: string;
  readonly media: MediaHost;
  /** Pending demo approvals; a reset cancels them. */
  readonly timers: Set<NodeJS.Timeout>;
  readonly io: SocketServer;
  readonly demo: boolean;
  readonly emit: (event: string, payload: unknown, userId?: string) => void;
}

export interface ControlContext {
  readonly stand: StandInState;
  /** The JSON body, or an empty object. */
  readonly input: Readonly<Record<string, unknown>>;
  readonly query: URLSearchParams;
}

export interface ControlRoute {
  readonly method: string;
  readonly path: string;
  readonly handle: (context: ControlContext) => Reply | Promise<Reply>;
}
