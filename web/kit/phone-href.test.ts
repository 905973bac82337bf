// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { phoneHref } from './phone-href';

describe('phone links', () => {
  it.each([
    ['blanks and dashes dropped, the plus kept', '+998 90 123-45-67', 'tel:+998901234567'],
    ['a plus after leading blanks', ' +998901234567', 'tel:+998901234567'],
    // The service's own form: digits with the country code and no plus.
    ['twelve digits from 998 dial as +998', '998935554433', 'tel:+998935554433'],
    ['the same written with blanks', '998 93 555 44 33', 'tel:+998935554433'],
    ['another country with its plus', '+7 701 123 45 67', 'tel:+77011234567'],
    ['a national number stays national', '(90) 123 45 67', 'tel:901234567'],
    ['998 without the full length stays as written', '99890123456', 'tel:99890123456'],
    ['thirteen digits from 998 stay as written', '9989012345678', 'tel:9989012345678'],
  ])('%s', (_name, phone, href) => {
    expect(phoneHref(phone)).toBe(href);
  });
});
