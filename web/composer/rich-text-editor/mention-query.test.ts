// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { findMentionQuery } from './mention-query';

describe('findMentionQuery', () => {
  it.each([
    ['one letter is no query', '@a', null],
    ['two letters are', '@al', 'al'],
    ['after a blank', 'salom @Vali', 'Vali'],
    ['after a line feed', 'salom\n@vali', 'vali'],
    ['directly after a letter', 'x@al', null],
    ['starting with a digit', '@1al', null],
    ['with dots, dashes and underscores', '@v.a-l_i2', 'v.a-l_i2'],
    ['thirty characters', `@a${'b'.repeat(29)}`, `a${'b'.repeat(29)}`],
    ['thirty-one characters', `@a${'b'.repeat(30)}`, null],
    ['not at the cursor', '@vali salom', null],
    ['a blank before the cursor', '@vali ', null],
    ['a letter outside a to z', '@ölim', null],
  ])('%s', (_name, text, query) => {
    expect(findMentionQuery(text, 100)?.query ?? null).toBe(query);
  });

  it('ranges from the "@" to the cursor', () => {
    expect(findMentionQuery('hey @al', 9)).toEqual({ query: 'al', from: 6, to: 9 });
  });
});
