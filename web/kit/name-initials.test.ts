// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { nameInitials } from './name-initials';

describe('nameInitials', () => {
  it.each([
    ['Aziz Karimov Olimovich', 'AK'],
    ['aziz karimov', 'AK'],
    ['Madina', 'M'],
    ['  Madina Sobirova', 'M'],
    ['Dilnoza\t\nRahimova', 'DR'],
    ['', ''],
    ['Шахзод Ахмедов', 'ША'],
  ])('%j gives %j', (name, initials) => {
    expect(nameInitials(name)).toBe(initials);
  });
});
