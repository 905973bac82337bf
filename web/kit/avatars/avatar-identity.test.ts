// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { avatarColorSlot, avatarInitials } from './avatar-identity';

describe('avatarInitials', () => {
  it.each([
    ['Aziz Karimov', 'AK'],
    ['aziz karimov olimovich', 'AK'],
    ['Madina', 'M'],
    ['Guruh 2024', 'G2'],
    ['  — Aziz ! Karimov', 'AK'],
    ['Шахзод ахмедов', 'ША'],
    ['... !!! ---', 'T'],
    ['', 'T'],
    [null, 'T'],
    [undefined, 'T'],
  ])('%j shows %j', (name, initials) => {
    expect(avatarInitials(name)).toBe(initials);
  });
});

// The slot arithmetic done independently with big integers: 31 * hash + first code unit, kept
// to 32 bits after every step.
function referenceSlot(name: string): number {
  let hash = 0n;
  for (const character of name) {
    hash = (hash * 31n + BigInt(character.charCodeAt(0))) % 2n ** 32n;
  }
  return Number(hash % 6n);
}

describe('avatarColorSlot', () => {
  it.each([
    'ab',
    'Aziz Karimov',
    'Шахзод Ахмедов',
    'A very long display name that overflows',
    '😀 emoji',
    '',
  ])('gives %j the slot of the shared hash', (name) => {
    expect(avatarColorSlot(name)).toBe(referenceSlot(name));
  });

  it('gives known names their fixed slots', () => {
    // 0*31+97 = 97; 97*31+98 = 3105; 3105 mod 6 = 3
    expect(avatarColorSlot('ab')).toBe(3);
    expect(avatarColorSlot('')).toBe(0);
    expect(avatarColorSlot(null)).toBe(0);
  });

  it('counts an astral character once, by its first code unit', () => {
    // U+1F600 is one character whose first code unit is 0xD83D.
    expect(avatarColorSlot('😀')).toBe(0xd83d % 6);
  });
});
