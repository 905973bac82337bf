// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { profileChange, usernameMatches, usernameRequired } from './profile-form';

describe('username pattern', () => {
  it.each([
    ['aziz.k', true],
    ['aziz_karimov', true],
    ['a12345', true],
    [`a${'b'.repeat(29)}`, true],
    ['aziz', false],
    ['azizk', false],
    [`a${'b'.repeat(30)}`, false],
    ['1aziz.k', false],
    ['Aziz.k', false],
    ['aziz.K', false],
    ['_azizk', false],
    ['aziz-k', false],
    ['aziz k', false],
    ['azizbek\n', false],
  ])('%j matches: %s', (value, matches) => {
    expect(usernameMatches(value)).toBe(matches);
  });

  it.each([
    ['an account with a username', 'aziz.karimov', true],
    ['an account without one', null, false],
    ['an account with an empty one', '', false],
  ])('is required for %s: %s', (_case, username, required) => {
    expect(usernameRequired({ displayName: 'Aziz', username, bio: null })).toBe(required);
  });
});

describe('profile change', () => {
  it('sends trimmed values', () => {
    expect(
      profileChange({ displayName: '  Aziz  ', username: ' aziz.karimov ', bio: ' Salom \n' }),
    ).toEqual({ displayName: 'Aziz', username: 'aziz.karimov', bio: 'Salom' });
  });

  it.each(['', '   '])('sends no username key for %j', (username) => {
    expect(profileChange({ displayName: 'Aziz', username, bio: '' })).toStrictEqual({
      displayName: 'Aziz',
      bio: '',
    });
  });
});
