// Test support: one row of the endpoint catalogue's table, the call and the request it must send.
import type { HttpMethod } from '../http';
import type * as endpoints from './index';

export interface EndpointCase {
  readonly name: keyof typeof endpoints;
  readonly call: () => Promise<unknown>;
  readonly method: HttpMethod;
  readonly path: string;
  readonly query?: Record<string, string>;
  /** The JSON body, or the multipart fields (files as "file:" + name); absent: no body. */
  readonly body?: unknown;
  readonly anonymous?: boolean;
}
