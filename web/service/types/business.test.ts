// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { schemaIssues } from '../schema/notation';
import {
  BusinessCategorySchema,
  BusinessHoursInputSchema,
  BusinessProfileInputSchema,
} from './business';

const open = (dayOfWeek: number) => ({
  dayOfWeek,
  opensAtMinutes: 540,
  closesAtMinutes: 1080,
  isClosed: false,
});

function hoursIssues(value: unknown) {
  const result = BusinessHoursInputSchema.safeParse(value);
  return result.success ? [] : schemaIssues(result.error);
}

describe('BusinessHoursInput', () => {
  it('accepts a whole week', () => {
    const week = [0, 1, 2, 3, 4, 5, 6].map(open);
    expect(BusinessHoursInputSchema.parse(week)).toEqual(week);
  });

  it('reports a repeated day on the later element only', () => {
    expect(hoursIssues([open(3), open(1), open(3)])).toEqual([
      { path: '[2].dayOfWeek', message: 'Kun takrorlangan' },
    ]);
  });

  it('reports each missing time of an open day, opening first; a closed day needs none', () => {
    const openWithoutTimes = { ...open(1), opensAtMinutes: null, closesAtMinutes: null };
    const closed = { dayOfWeek: 2, opensAtMinutes: null, closesAtMinutes: null, isClosed: true };
    expect(hoursIssues([closed, openWithoutTimes])).toEqual([
      { path: '[1].opensAtMinutes', message: 'Vaqtni kiriting' },
      { path: '[1].closesAtMinutes', message: 'Vaqtni kiriting' },
    ]);
  });

  it.each([
    ['no day', []],
    ['eight days', [0, 1, 2, 3, 4, 5, 6, 0].map(open)],
    ['minute 1440', [{ ...open(0), closesAtMinutes: 1440 }]],
    ['a negative minute', [{ ...open(0), opensAtMinutes: -1 }]],
    ['day 7', [open(7)]],
  ])('is invalid with %s', (_, value) => {
    expect(BusinessHoursInputSchema.safeParse(value).success).toBe(false);
  });

  it('accepts minute 1439 and drops unlisted fields', () => {
    expect(
      BusinessHoursInputSchema.parse([{ ...open(0), closesAtMinutes: 1439, note: 'x' }]),
    ).toEqual([{ ...open(0), closesAtMinutes: 1439 }]);
  });
});

describe('BusinessProfileInput', () => {
  const profile = {
    name: 'Choyxona',
    description: '',
    address: 'Toshkent',
    phone: '998901234567',
    website: 'https://choyxona.uz',
    aiCallsEnabled: false,
  };

  it('trims the texts it keeps', () => {
    expect(
      BusinessProfileInputSchema.parse({
        ...profile,
        name: '  Choyxona  ',
        website: ' ftp://x.uz ',
      }),
    ).toMatchObject({ name: 'Choyxona', website: 'ftp://x.uz' });
  });

  it.each([
    ['an ftp website', { website: 'ftp://files.choyxona.uz' }, true],
    ['no website', { website: null }, true],
    ['no phone', { phone: null }, true],
    ['a phone of 9 digits', { phone: '901234567' }, true],
    ['a phone of 15 digits', { phone: '123456789012345' }, true],
    ['a mailto website', { website: 'mailto:info@choyxona.uz' }, false],
    ['a website without a scheme', { website: 'choyxona.uz' }, false],
    ['a phone of 8 digits', { phone: '90123456' }, false],
    ['a phone of 16 digits', { phone: '1234567890123456' }, false],
    ['a phone with a plus', { phone: '+998901234567' }, false],
    ['a name of one letter after trimming', { name: '  A  ' }, false],
    ['a name of 121 characters', { name: 'a'.repeat(121) }, false],
    ['a description of 2001 characters', { description: 'a'.repeat(2001) }, false],
    ['an address of 301 characters', { address: 'a'.repeat(301) }, false],
  ])('with %s is valid: %s', (_, change, valid) => {
    expect(BusinessProfileInputSchema.safeParse({ ...profile, ...change }).success).toBe(valid);
  });
});

describe('BusinessCategory', () => {
  const category = {
    id: 'cat1',
    slug: 'food',
    nameUz: 'Ovqat',
    parentId: null,
    defaultBookingMode: 'NONE',
  };

  it('reads an absent vertical as "GENERAL"', () => {
    expect(BusinessCategorySchema.parse(category).vertical).toBe('GENERAL');
  });

  it.each([null, 'RETAIL'])('refuses the vertical %j', (vertical) => {
    expect(BusinessCategorySchema.safeParse({ ...category, vertical }).success).toBe(false);
  });
});
