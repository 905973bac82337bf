// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { conversation } from '../service/cache-sync/fixtures.test-support';
import { isMutedConversation } from './conversation-muted';

describe('isMutedConversation', () => {
  const now = Date.parse('2024-03-01T12:00:00Z');
  it.each([
    ['notifications on', {}, false],
    ['mentions only', { notifyLevel: 'MENTIONS' as const }, false],
    ['notifications off', { notifyLevel: 'NONE' as const }, true],
    ['muted until later', { mutedUntil: '2024-03-01T13:00:00Z' }, true],
    ['muted until a time gone by', { mutedUntil: '2024-03-01T11:00:00Z' }, false],
    ['an unreadable mute time', { mutedUntil: 'soon' }, false],
  ])('%s: %s', (_case, change, expected) => {
    expect(isMutedConversation(conversation(change), now)).toBe(expected);
  });
});
