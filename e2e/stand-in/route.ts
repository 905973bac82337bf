// A route of the stand-in's API and what it is handed: the world, the request and the way to
// tell clients.
import type { Reply } from './reply';
import type { World } from './world';

export interface ApiContext {
  readonly world: World;
  readonly params: Readonly<Record<string, string>>;
  readonly query: URLSearchParams;
  /** The JSON body, or undefined. */
  readonly body: unknown;
  readonly form: FormData | null;
  /** The signed-in user; empty on anonymous routes. */
  readonly viewerId: string;
  /** The bearer token the request carried; empty on anonymous routes. */
  readonly accessToken: string;
  /** The stand-in's own origin, for URLs of uploaded files. */
  readonly origin: string;
  /**
   * The origin the client reached the stand-in by (its Host header, on this port), when that
   * differs: a media room the client must reach by itself is named this way, so the shell's
   * content policy, which admits "localhost" but not "127.0.0.1", lets it through.
   */
  readonly reachedAt?: string;
  readonly emit: (event: string, payload: unknown, userId?: string) => void;
}

export interface Route {
  readonly method: string;
  readonly pattern: string;
  readonly anonymous?: boolean;
  readonly handle: (context: ApiContext) => Reply | Promise<Reply>;
}
