// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { UserSummarySchema, type UserSummary } from '../service/types';
import { userSummaryJson } from '../service/types/fixtures.test-support';
import { conversationAvatarUrl, conversationTitle } from './conversation-title';

function person(avatarUrl: string | null): UserSummary {
  return UserSummarySchema.parse({ ...userSummaryJson(), displayName: 'Aziz Karimov', avatarUrl });
}

const face = 'https://media.tavlo.uz/a.png';
const group = 'https://media.tavlo.uz/g.png';

describe('conversationTitle', () => {
  it.each([
    ['saved messages even with a title', 'SAVED', 'Eslatmalar', null, 'Saqlangan xabarlar'],
    ['a direct conversation by its counterpart', 'DM', null, person(null), 'Aziz Karimov'],
    ['a group by its title', 'GROUP', 'Oila', null, 'Oila'],
    ['a group without a title', 'GROUP', null, null, 'Nomsiz suhbat'],
    ['a channel with an empty title', 'CHANNEL', '', null, 'Nomsiz suhbat'],
  ] as const)('names %s', (_, type, title, counterpart, expected) => {
    expect(conversationTitle({ type, title, counterpart })).toBe(expected);
  });
});

describe('conversationAvatarUrl', () => {
  it('prefers the conversation picture, then the counterpart, then none', () => {
    expect(conversationAvatarUrl({ avatarUrl: group, counterpart: person(face) })).toBe(group);
    expect(conversationAvatarUrl({ avatarUrl: null, counterpart: person(face) })).toBe(face);
    expect(conversationAvatarUrl({ avatarUrl: null, counterpart: person(null) })).toBeNull();
    expect(conversationAvatarUrl({ avatarUrl: null, counterpart: null })).toBeNull();
  });
});
