// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { PollVoterSchema, PostSchema } from './feed';

const author = { id: 'u1', username: null, displayName: 'Aziz', avatarUrl: 'not/a/url' };

const post = {
  id: 'p1',
  type: 'POST',
  body: 'Salom',
  linkPreview: null,
  author,
  media: [],
  hashtags: [],
  quotedPost: { id: 'p0', anything: [1] },
  parentPostId: null,
  location: null,
  visibility: 'PUBLIC',
  language: 'uz',
  status: 'PUBLISHED',
  isPinned: false,
  isLahza: false,
  poll: null,
  stats: { likes: 0, comments: 0, replies: 0, shares: 0, views: 0 },
  viewer: { isLiked: false, isAuthor: true },
  publishedAt: 'x',
  createdAt: 'x',
  updatedAt: 'x',
};

describe('Post', () => {
  it('fills the author flags and the repost flag, and keeps any quoted post as sent', () => {
    const parsed = PostSchema.parse(post);
    expect(parsed.viewer.isReposted).toBe(false);
    expect(parsed.author).toMatchObject({ isVerified: false, isBot: false, isSelf: false });
    expect(parsed.quotedPost).toEqual(post.quotedPost);
  });

  it('leaves author avatars unchecked as URLs', () => {
    expect(PostSchema.parse(post).author.avatarUrl).toBe('not/a/url');
  });

  it.each([
    ['without its link preview field', { linkPreview: undefined }],
    ['with a negative like count', { stats: { ...post.stats, likes: -1 } }],
  ])('is refused %s', (_, change) => {
    expect(PostSchema.safeParse({ ...post, ...change }).success).toBe(false);
  });
});

describe('PollVoter', () => {
  it('is an author with the time of the vote', () => {
    expect(PollVoterSchema.parse({ ...author, votedAt: 'x', extra: 1 })).toMatchObject({
      votedAt: 'x',
      extra: 1,
      isFollowed: false,
    });
    expect(PollVoterSchema.safeParse(author).success).toBe(false);
  });
});
