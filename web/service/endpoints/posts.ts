// Feed posts, their polls, likes, views, shares and comments.

import { z } from 'zod';
import { apiRequest } from '../http';
import { randomUuid } from '../installation';
import { nonNegativeInteger } from '../schema/notation';
import { settleDelete } from '../write-outcome';
import {
  CommentSchema,
  pageOf,
  PollVoterSchema,
  PostPollSchema,
  PostSchema,
  type Comment,
  type MediaAsset,
  type Page,
  type PollVoter,
  type Post,
  type PostPoll,
} from '../types';
import { apiPath, presentList, presentText } from './path';

export const FEED_PAGE_SIZE = 24;
export const POLL_VOTER_PAGE_SIZE = 30;
export const COMMENT_PAGE_SIZE = 30;

export type FeedScope = 'following' | 'explore';
export type PostVisibility = 'PUBLIC' | 'FOLLOWERS';

export async function listFeedPosts(
  scope: FeedScope,
  cursor?: string | null,
  types?: readonly string[],
): Promise<Page<Post>> {
  return apiRequest(apiPath`/posts/feed/${scope}`, {
    query: { cursor, limit: FEED_PAGE_SIZE, types: presentList(types) },
    schema: pageOf(PostSchema),
  });
}

export interface NewMediaPost {
  readonly body?: string | null;
  /** The uploaded media in their order; the first decides a video post. */
  readonly media: readonly Pick<MediaAsset, 'id' | 'kind'>[];
  readonly visibility: PostVisibility;
}

export interface NewPollPost {
  readonly body: string;
  readonly visibility: PostVisibility;
  readonly poll: {
    readonly options: readonly string[];
    readonly allowsMultipleAnswers: boolean;
    readonly isAnonymous: boolean;
    readonly durationSeconds?: number | null;
  };
}

function mediaPostType(media: NewMediaPost['media']): 'TEXT' | 'VIDEO' | 'PHOTO' {
  const first = media[0];
  if (first === undefined) return 'TEXT';
  return first.kind === 'VIDEO' ? 'VIDEO' : 'PHOTO';
}

function postBody(post: NewMediaPost | NewPollPost, clientNonce: string) {
  if ('poll' in post) {
    return {
      body: post.body,
      type: 'POLL',
      visibility: post.visibility,
      poll: {
        options: post.poll.options,
        allowsMultipleAnswers: post.poll.allowsMultipleAnswers,
        isAnonymous: post.poll.isAnonymous,
        durationSeconds: post.poll.durationSeconds ?? undefined,
      },
      clientNonce,
    };
  }
  return {
    body: presentText(post.body?.trim()),
    mediaIds: presentList(post.media.map((medium) => medium.id)),
    type: mediaPostType(post.media),
    visibility: post.visibility,
    clientNonce,
  };
}

/** Publishes a post; every attempt carries a new nonce unless the caller gives one. */
export async function createPost(
  post: NewMediaPost | NewPollPost,
  clientNonce: string = randomUuid(),
): Promise<Post> {
  return apiRequest('/posts', {
    method: 'POST',
    body: postBody(post, clientNonce),
    schema: PostSchema,
  });
}

export async function votePostPoll(
  postId: string,
  optionIds: readonly string[],
): Promise<PostPoll> {
  return apiRequest(apiPath`/posts/${postId}/poll/vote`, {
    method: 'POST',
    body: { optionIds },
    schema: PostPollSchema,
  });
}

export async function retractPostPollVote(postId: string): Promise<PostPoll> {
  return apiRequest(apiPath`/posts/${postId}/poll/vote`, {
    method: 'DELETE',
    schema: PostPollSchema,
  });
}

export async function closePostPoll(postId: string): Promise<PostPoll> {
  return apiRequest(apiPath`/posts/${postId}/poll/close`, {
    method: 'POST',
    body: {},
    schema: PostPollSchema,
  });
}

export async function listPostPollVoters(
  postId: string,
  optionId: string,
  cursor?: string | null,
): Promise<Page<PollVoter>> {
  return apiRequest(apiPath`/posts/${postId}/poll/voters`, {
    query: { optionId, cursor, limit: POLL_VOTER_PAGE_SIZE },
    schema: pageOf(PollVoterSchema),
  });
}

export const PostLikeSchema = z.object({ liked: z.boolean(), likeCount: nonNegativeInteger });
export type PostLike = z.infer<typeof PostLikeSchema>;

export async function setPostLiked(postId: string, liked: boolean): Promise<PostLike> {
  return apiRequest(apiPath`/posts/${postId}/like`, {
    method: liked ? 'POST' : 'DELETE',
    schema: PostLikeSchema,
  });
}

/** A post already gone was deleted by an attempt whose answer was lost. */
export async function deletePost(postId: string): Promise<{ deleted: true }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/posts/${postId}`, {
        method: 'DELETE',
        schema: z.object({ deleted: z.literal(true) }),
      }),
    { deleted: true } as const,
  );
}

export async function recordPostViews(postIds: readonly string[]): Promise<{ recorded: number }> {
  return apiRequest('/posts/views', {
    method: 'POST',
    body: { postIds },
    schema: z.object({ recorded: nonNegativeInteger }),
  });
}

export async function sharePost(postId: string): Promise<{ shareCount: number }> {
  return apiRequest(apiPath`/posts/${postId}/share`, {
    method: 'POST',
    schema: z.object({ shareCount: nonNegativeInteger }),
  });
}

export async function listPostComments(
  postId: string,
  cursor?: string | null,
): Promise<Page<Comment>> {
  return apiRequest(apiPath`/posts/${postId}/comments`, {
    query: { cursor, limit: COMMENT_PAGE_SIZE },
    schema: pageOf(CommentSchema),
  });
}

export async function createPostComment(postId: string, body: string): Promise<Comment> {
  return apiRequest(apiPath`/posts/${postId}/comments`, {
    method: 'POST',
    body: { body },
    schema: CommentSchema,
  });
}
