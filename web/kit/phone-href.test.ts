// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { phoneHref } from './phone-href';

describe('phone links', () => {
  it.each([
    ['blanks and dashes dropped, the plus kept', '+998 90 123-45-67', 'tel:+998901234567'],
    ['a plus after leading blanks', ' +998901234567', 'tel:+998901234567'],
    ['digits alone get no plus they never had', '998901234567', 'tel:998901234567'],
    ['a national number stays national', '(90) 123 45 67', 'tel:901234567'],
  ])('%s', (_name, phone, href) => {
    expect(phoneHref(phone)).toBe(href);
  });
});
