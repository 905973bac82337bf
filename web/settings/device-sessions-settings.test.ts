// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { DEVICE_SESSION_CHECK_TEXT } from '../service/account-settings';
import { sessionStore } from '../service/session-store';
import type { DeviceSession } from '../service/types';
import { assertClosable, lastActivity } from './device-sessions-settings';
import { signInAs } from '../service/signed-in.test-support';

function session(isCurrent: boolean): DeviceSession {
  return {
    id: isCurrent ? 'ds-this' : 'ds-phone',
    deviceId: null,
    displayName: 'Samsung Galaxy A54',
    ip: null,
    userAgent: null,
    createdAt: '2026-12-01T08:00:00.000Z',
    lastUsedAt: null,
    expiresAt: '2027-01-01T08:00:00.000Z',
    surface: 'MOBILE',
    isCurrent,
  };
}

afterEach(() => {
  sessionStore.getState().setSignedOut();
});

describe('closing a device session', () => {
  it.each([
    ['the current session', true, 'u1', true],
    ['a session after another viewer signed in', false, 'u2', true],
    ['another session of the viewer', false, 'u1', false],
  ])('%s, refused before any request: %s', (_name, isCurrent, viewerId, refused) => {
    signInAs('u1');
    const close = () => {
      assertClosable({ session: session(isCurrent), viewerId });
    };
    if (refused) expect(close).toThrow(DEVICE_SESSION_CHECK_TEXT);
    else expect(close).not.toThrow();
  });
});

describe('the last activity of a device session', () => {
  const USED = '2026-12-10T09:15:00.000Z';
  const BEGAN = '2026-12-01T08:00:00.000Z';
  const shown = (iso: string) => new Date(iso).toLocaleString('uz-UZ');
  it.each<[string, string | null, string, string]>([
    ['used', USED, BEGAN, shown(USED)],
    ['never used', null, BEGAN, shown(BEGAN)],
    ['a last use that is not a time', 'kecha', BEGAN, shown(BEGAN)],
    ['no time at all', 'kecha', '', '—'],
  ])('%s', (_case, lastUsedAt, createdAt, expected) => {
    const text = lastActivity({ lastUsedAt, createdAt });
    expect(text).toBe(expected);
    expect(text).not.toContain('Invalid');
  });
});
