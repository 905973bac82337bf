// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { named } from './person-call-overlay';

describe('named', () => {
  it.each([
    ['Rad etish', 'Rad etish', 'Rad etish'],
    ["Qo'ng'iroqni qabul qilish", 'Javob', "Javob: Qo'ng'iroqni qabul qilish"],
    // A word that only begins like the caption is another word.
    ["Mikrofonni o'chirish", 'Mikrofon', "Mikrofon: Mikrofonni o'chirish"],
    ['Ekranni ulashish', 'Ekran', 'Ekran: Ekranni ulashish'],
  ])('%s under the caption %s is called %s', (label, caption, expected) => {
    expect(named(label, caption)).toBe(expected);
  });
});
