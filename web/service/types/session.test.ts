// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { sessionTokensJson } from './fixtures.test-support';
import { SessionTokensSchema } from './session';

describe('SessionTokens', () => {
  it('reads the stored session text back to the same tokens', () => {
    const text = JSON.stringify(sessionTokensJson());
    expect(SessionTokensSchema.parse(JSON.parse(text))).toEqual(sessionTokensJson());
  });

  it.each([
    ['an empty access token', { accessToken: '' }],
    ['an empty refresh token', { refreshToken: '' }],
    ['a lifetime of 0 seconds', { expiresIn: 0 }],
    ['a fractional lifetime', { expiresIn: 1.5 }],
    ['a lifetime as text', { expiresIn: '900' }],
    ['no refresh expiry field', { refreshExpiresAt: undefined }],
  ])('refuses %s', (_, change) => {
    expect(SessionTokensSchema.safeParse({ ...sessionTokensJson(), ...change }).success).toBe(
      false,
    );
  });
});
