// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { unseenPosts } from './use-post-views';

describe('unseenPosts', () => {
  it('reports the posts once and remembers them', () => {
    const seen = new Set<string>();
    expect(unseenPosts(['a', 'b'], seen)).toEqual(['a', 'b']);
    expect(unseenPosts(['b', 'c', 'c'], seen)).toEqual(['c']);
    expect(unseenPosts(['a', 'b', 'c'], seen)).toEqual([]);
    expect([...seen]).toEqual(['a', 'b', 'c']);
  });

  it('sends again what a failed recording gave back', () => {
    const seen = new Set<string>();
    const sent = unseenPosts(['a', 'b'], seen);
    for (const id of sent) seen.delete(id);
    expect(unseenPosts(['a', 'b', 'c', 'd'], seen)).toEqual(['a', 'b', 'c', 'd']);
  });
});
