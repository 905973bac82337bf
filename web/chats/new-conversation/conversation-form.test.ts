// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { UserSummary } from '../../service/types';
import {
  canSubmitSetup,
  EMPTY_SETUP_FORM,
  isValidSlug,
  setupRequest,
  slugError,
  toggledSelection,
  typedSlug,
} from './conversation-form';

function person(id: string): UserSummary {
  return {
    id,
    username: id,
    displayName: id.toUpperCase(),
    avatarUrl: null,
    isVerified: false,
    isSelf: false,
  };
}

describe('link names', () => {
  it.each([
    ['three letters', 'abc', true],
    ['a letter, hyphen, letter, underscore, letter and digit', 'a-b_c1', true],
    ['thirty characters', `a${'b'.repeat(29)}`, true],
    ['surrounding blanks, checked trimmed', '  tavlo  ', true],
    ['capitals, checked lower-cased', 'Tavlo', true],
    ['two letters', 'ab', false],
    ['a leading digit', '1abc', false],
    ['a leading hyphen', '-abc', false],
    ['thirty-one characters', `a${'b'.repeat(30)}`, false],
    ['a dot', 'tavlo.uz', false],
    ['an inner blank', 'tav lo', false],
    ['a letter outside a–z', 'toshkentʻ', false],
    ['empty', '', false],
  ])('%s', (_name, slug, valid) => {
    expect(isValidSlug(slug)).toBe(valid);
  });

  it.each([
    ['#Tavlo', 'tavlo'],
    ['##Yangiliklar', 'yangiliklar'],
    ['tavlo#uz', 'tavlo#uz'],
    ['', ''],
  ])('typing %j keeps %j', (typed, kept) => {
    expect(typedSlug(typed)).toBe(kept);
  });

  it('marks the field invalid only once something is typed', () => {
    expect(slugError('')).toBe(false);
    expect(slugError('ab')).toBe(true);
    expect(slugError('abc')).toBe(false);
  });
});

describe('submitting', () => {
  const form = { ...EMPTY_SETUP_FORM, title: 'Dizayn jamoasi' };

  it.each([
    ['a group with a title', 'group', form, true],
    ['a group with a blank title', 'group', { ...form, title: '   ' }, false],
    ['a group with no one chosen', 'group', { ...form, selected: [] }, true],
    ['a public channel without a link name', 'channel', form, false],
    ['a public channel with a bad link name', 'channel', { ...form, slug: 'ab' }, false],
    ['a public channel with a link name', 'channel', { ...form, slug: 'dizayn' }, true],
    ['a private channel without a link name', 'channel', { ...form, isPublic: false }, true],
  ] as const)('%s: %s', (_name, kind, values, allowed) => {
    expect(canSubmitSetup(kind, values)).toBe(allowed);
  });

  it.each([
    [
      'a group: trimmed, no empty topic, the chosen ids',
      'group',
      { ...form, title: '  Oila  ', topic: '   ', selected: [person('u1'), person('u2')] },
      { type: 'GROUP', title: 'Oila', memberIds: ['u1', 'u2'] },
    ],
    [
      'a public channel: the trimmed link name in lower case',
      'channel',
      { ...form, title: ' Tavlo ', topic: ' Kun yangiliklari ', slug: ' Tavlo_News ' },
      {
        type: 'CHANNEL',
        title: 'Tavlo',
        topic: 'Kun yangiliklari',
        isPublic: true,
        slug: 'tavlo_news',
      },
    ],
    [
      'a private channel: no link name even when one was typed',
      'channel',
      { ...form, isPublic: false, slug: 'qoldiq' },
      { type: 'CHANNEL', title: 'Dizayn jamoasi', isPublic: false },
    ],
  ] as const)('%s', (_name, kind, values, body) => {
    expect(setupRequest(kind, values)).toEqual(body);
  });
});

describe('choosing people', () => {
  it('adds a person, and removes them when chosen again', () => {
    const once = toggledSelection([], person('u1'));
    const twice = toggledSelection(once, person('u2'));
    expect(twice.map((user) => user.id)).toEqual(['u1', 'u2']);
    expect(toggledSelection(twice, person('u1')).map((user) => user.id)).toEqual(['u2']);
  });
});
