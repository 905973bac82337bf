// Test support: the requests the twenty settings endpoints must send, for the catalogue's table.
import type { HttpMethod } from '../http';
import * as e from './index';

export interface SettingsEndpointCase {
  readonly name: keyof typeof e;
  readonly call: () => Promise<unknown>;
  readonly method: HttpMethod;
  readonly path: string;
  readonly query?: Record<string, string>;
  readonly body?: unknown;
}

export const SETTINGS_ENDPOINT_CASES: readonly SettingsEndpointCase[] = [
  {
    name: 'getAccountProfile',
    call: () => e.getAccountProfile(),
    method: 'GET',
    path: '/identity/me',
  },
  {
    name: 'updateAccountProfile',
    call: () => e.updateAccountProfile({ displayName: 'Aziz', avatarMediaId: null, locale: 'RU' }),
    method: 'PATCH',
    path: '/identity/me',
    body: { displayName: 'Aziz', avatarMediaId: null, locale: 'RU' },
  },
  {
    name: 'listDeviceSessions',
    call: () => e.listDeviceSessions(),
    method: 'GET',
    path: '/identity/sessions',
  },
  {
    name: 'revokeDeviceSession',
    call: () => e.revokeDeviceSession('s/1?x'),
    method: 'DELETE',
    path: '/identity/sessions/s%2F1%3Fx',
  },
  {
    name: 'getNotificationPreferences',
    call: () => e.getNotificationPreferences(),
    method: 'GET',
    path: '/notifications/preferences',
  },
  {
    name: 'updateNotificationPreferences',
    call: () => e.updateNotificationPreferences({ mention: false }),
    method: 'PUT',
    path: '/notifications/preferences',
    body: { mention: false },
  },
  { name: 'getCallPrivacy', call: () => e.getCallPrivacy(), method: 'GET', path: '/calls/privacy' },
  {
    name: 'setCallPrivacy',
    call: () => e.setCallPrivacy('MUTUAL'),
    method: 'PUT',
    path: '/calls/privacy',
    body: { callPrivacy: 'MUTUAL' },
  },
  {
    name: 'getPresencePrivacy',
    call: () => e.getPresencePrivacy(),
    method: 'GET',
    path: '/chat/presence/privacy',
  },
  {
    name: 'addCallPrivacyAllowlistUser',
    call: () => e.addCallPrivacyAllowlistUser('u/2'),
    method: 'POST',
    path: '/calls/privacy/allowlist',
    body: { userId: 'u/2' },
  },
  {
    name: 'removeCallPrivacyAllowlistUser',
    call: () => e.removeCallPrivacyAllowlistUser('u/2?'),
    method: 'DELETE',
    path: '/calls/privacy/allowlist/u%2F2%3F',
  },
  {
    name: 'setPresencePrivacyAllowlist',
    call: () => e.setPresencePrivacyAllowlist(['u2', 'u1']),
    method: 'PUT',
    path: '/chat/presence/privacy/allowlist',
    body: { userIds: ['u2', 'u1'] },
  },
  {
    name: 'setPresencePrivacy',
    call: () => e.setPresencePrivacy('CONTACTS'),
    method: 'PUT',
    path: '/chat/presence/privacy',
    body: { lastSeenPrivacy: 'CONTACTS' },
  },
  {
    name: 'listBlockedUsers',
    call: () => e.listBlockedUsers(),
    method: 'GET',
    path: '/users/me/blocked',
    query: { limit: '30' },
  },
  {
    name: 'unblockUser',
    call: () => e.unblockUser('a?b/c'),
    method: 'DELETE',
    path: '/users/a%3Fb%2Fc/block',
  },
  {
    name: 'getUserProfileLinks',
    call: () => e.getUserProfileLinks('u/1?'),
    method: 'GET',
    path: '/users/u%2F1%3F',
  },
  {
    name: 'getProfileLinkOptions',
    call: () => e.getProfileLinkOptions(),
    method: 'GET',
    path: '/users/me/profile-links/options',
  },
  {
    name: 'setProfileLinks',
    call: () =>
      e.setProfileLinks([
        { kind: 'CHANNEL', targetId: 'c1' },
        { kind: 'BUSINESS', targetId: 'b1' },
      ]),
    method: 'PUT',
    path: '/users/me/profile-links',
    body: {
      items: [
        { kind: 'CHANNEL', targetId: 'c1' },
        { kind: 'BUSINESS', targetId: 'b1' },
      ],
    },
  },
  {
    name: 'deactivateAccount',
    call: () => e.deactivateAccount(),
    method: 'POST',
    path: '/identity/me/deactivate',
    body: {},
  },
  { name: 'deleteAccount', call: () => e.deleteAccount(), method: 'DELETE', path: '/identity/me' },
];
