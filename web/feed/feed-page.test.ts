import { describe, expect, it } from 'vitest';
import { unseenInRange } from './feed-page';

const posts = ['a', 'b', 'c', 'd'].map((id) => ({ id }));

describe('unseenInRange', () => {
  it('reports the posts of the range once and remembers them', () => {
    const seen = new Set<string>();
    expect(unseenInRange(posts, { startIndex: 0, endIndex: 1 }, seen)).toEqual(['a', 'b']);
    expect(unseenInRange(posts, { startIndex: 1, endIndex: 2 }, seen)).toEqual(['c']);
    expect(unseenInRange(posts, { startIndex: 0, endIndex: 2 }, seen)).toEqual([]);
    expect([...seen]).toEqual(['a', 'b', 'c']);
  });

  it('sends again what a failed recording gave back', () => {
    const seen = new Set<string>();
    const sent = unseenInRange(posts, { startIndex: 0, endIndex: 1 }, seen);
    for (const id of sent) seen.delete(id);
    expect(unseenInRange(posts, { startIndex: 0, endIndex: 3 }, seen)).toEqual([
      'a',
      'b',
      'c',
      'd',
    ]);
  });

  it('tolerates a range past either end', () => {
    expect(unseenInRange(posts, { startIndex: -2, endIndex: 9 }, new Set())).toHaveLength(4);
  });
});
