// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { MessageThreadPage } from '../../service/types';
import { searchNextPageParam } from '../search/search-query';
import { threadNextPageParam } from './thread-query';

// Above 2^53 a number would no longer hold the sequence exactly.
const BIG = '9007199254740993';

function page(fields: Partial<MessageThreadPage>): MessageThreadPage {
  return {
    items: [],
    hasMore: false,
    nextBeforeSeq: null,
    latestSeq: null,
    root: {} as MessageThreadPage['root'],
    ...fields,
  };
}

describe('the next page of a thread and of a search', () => {
  it.each<[string, Partial<MessageThreadPage>, string | undefined, string | undefined]>([
    ['more of both, past 2^53', { hasMore: true, latestSeq: BIG, nextBeforeSeq: BIG }, BIG, BIG],
    [
      'a sequence of many digits',
      {
        hasMore: true,
        latestSeq: '123456789012345678901234567890',
        nextBeforeSeq: '18446744073709551617',
      },
      '123456789012345678901234567890',
      '18446744073709551617',
    ],
    ['no more pages', { hasMore: false, latestSeq: BIG, nextBeforeSeq: BIG }, undefined, undefined],
    ['more, but no sequence given', { hasMore: true }, undefined, undefined],
  ])('%s', (_, fields, thread, search) => {
    const answer = page(fields);
    expect(threadNextPageParam(answer)).toBe(thread);
    expect(searchNextPageParam(answer)).toBe(search);
  });
});
