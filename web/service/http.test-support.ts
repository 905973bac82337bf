// Test support: the session tokens, answers and failures the HTTP client's tests share.
import { expect } from 'vitest';
import { z } from 'zod';
import { ApiError } from './api-error';
import {
  envelope,
  json,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from './fake-service.test-support';
import type { SessionTokens } from './types';

export function tokens(generation: number): SessionTokens {
  return {
    accessToken: `access-${generation}`,
    refreshToken: `refresh-${generation}`,
    expiresIn: 900,
    refreshExpiresAt: null,
  };
}

export const Item = z.object({ id: z.string() });

export function isRefresh(request: SentRequest): boolean {
  return request.path === '/identity/refresh';
}

export function bearerOf(request: SentRequest | undefined): string | null {
  return request?.headers.get('Authorization') ?? null;
}

export async function failureOf(promise: Promise<unknown>): Promise<ApiError> {
  const failure = await promise.then(
    () => new Error('expected the request to fail'),
    (error: unknown) => error,
  );
  if (!(failure instanceof ApiError)) throw failure;
  return failure;
}

export function expectApiError(failure: ApiError, expected: Partial<ApiError>) {
  expect({
    message: failure.message,
    status: failure.status,
    code: failure.code,
    details: failure.details,
  }).toEqual(expect.objectContaining(expected));
}
/** A service whose only valid access token is that of `generation`, refreshed by `refreshes`. */
export function serviceAccepting(
  service: FakeService,
  generation: number,
  refresh: () => FakeReply | Promise<FakeReply>,
) {
  service.answer((request) => {
    if (isRefresh(request)) return refresh();
    return bearerOf(request) === `Bearer access-${generation}`
      ? envelope({ id: request.path })
      : json(401, { message: 'Sessiya tugagan', code: 'SESSION_EXPIRED' });
  });
}
