// Test support: the requests the endpoints of feed posts and listings must send, for the
// catalogue's table.
import type { EndpointCase } from './endpoint-case.test-support';
import * as e from './index';

export const POST_AND_LISTING_ENDPOINT_CASES: readonly EndpointCase[] = [
  // Feed posts
  {
    name: 'listFeedPosts',
    call: () => e.listFeedPosts('explore', 'k', ['VIDEO']),
    method: 'GET',
    path: '/posts/feed/explore',
    query: { cursor: 'k', limit: '24', types: 'VIDEO' },
  },
  {
    name: 'createPost',
    call: () =>
      e.createPost(
        {
          body: '  Salom  ',
          media: [
            { id: 'v1', kind: 'VIDEO' },
            { id: 'p1', kind: 'IMAGE' },
          ],
          visibility: 'FOLLOWERS',
        },
        'n1',
      ),
    method: 'POST',
    path: '/posts',
    body: {
      body: 'Salom',
      mediaIds: ['v1', 'p1'],
      type: 'VIDEO',
      visibility: 'FOLLOWERS',
      clientNonce: 'n1',
    },
  },
  {
    name: 'votePostPoll',
    call: () => e.votePostPoll('po1', ['o1', 'o2']),
    method: 'POST',
    path: '/posts/po1/poll/vote',
    body: { optionIds: ['o1', 'o2'] },
  },
  {
    name: 'retractPostPollVote',
    call: () => e.retractPostPollVote('po1'),
    method: 'DELETE',
    path: '/posts/po1/poll/vote',
  },
  {
    name: 'closePostPoll',
    call: () => e.closePostPoll('po1'),
    method: 'POST',
    path: '/posts/po1/poll/close',
    body: {},
  },
  {
    name: 'listPostPollVoters',
    call: () => e.listPostPollVoters('po1', 'o1'),
    method: 'GET',
    path: '/posts/po1/poll/voters',
    query: { optionId: 'o1', limit: '30' },
  },
  {
    name: 'setPostLiked',
    call: () => e.setPostLiked('po1', false),
    method: 'DELETE',
    path: '/posts/po1/like',
  },
  { name: 'deletePost', call: () => e.deletePost('po1'), method: 'DELETE', path: '/posts/po1' },
  {
    name: 'recordPostViews',
    call: () => e.recordPostViews(['po1', 'po2']),
    method: 'POST',
    path: '/posts/views',
    body: { postIds: ['po1', 'po2'] },
  },
  {
    name: 'sharePost',
    call: () => e.sharePost('po1'),
    method: 'POST',
    path: '/posts/po1/share',
  },
  {
    name: 'listPostComments',
    call: () => e.listPostComments('po1', 'k'),
    method: 'GET',
    path: '/posts/po1/comments',
    query: { cursor: 'k', limit: '30' },
  },
  {
    name: 'createPostComment',
    call: () => e.createPostComment('po1', 'Zo‘r'),
    method: 'POST',
    path: '/posts/po1/comments',
    body: { body: 'Zo‘r' },
  },
  // Listings
  {
    name: 'listMarketplaceListings',
    call: () => e.listMarketplaceListings({ q: 'velosiped' }),
    method: 'GET',
    path: '/marketplace/listings',
    query: { q: 'velosiped', sort: 'recommended', limit: '30' },
  },
  {
    name: 'listRentalListings',
    call: () => e.listRentalListings({ cursor: 'k' }),
    method: 'GET',
    path: '/rental/listings',
    query: { cursor: 'k', sort: 'recommended', limit: '30' },
  },
];
