import { z } from 'zod';
import {
  anyValue,
  closedObject,
  nonNegativeInteger,
  openObject,
  timeText,
} from '../schema/notation';
import { MediaAssetSchema } from './media';
import { AuthorSummarySchema } from './users';

export const PollOptionSchema = closedObject({
  id: z.string(),
  text: z.string(),
  /** Null while the viewer may not see results. */
  voteCount: nonNegativeInteger.nullable(),
});
export type PollOption = z.infer<typeof PollOptionSchema>;

export const PollSchema = closedObject({
  options: z.array(PollOptionSchema),
  voterCount: nonNegativeInteger,
  allowsMultipleAnswers: z.boolean(),
  isAnonymous: z.boolean(),
  closesAt: timeText.nullable(),
  closedAt: timeText.nullable(),
  isClosed: z.boolean(),
  viewer: closedObject({
    votedOptionIds: z.array(z.string()),
    canSeeResults: z.boolean(),
    canVote: z.boolean(),
    canRetract: z.boolean(),
    canClose: z.boolean(),
    canViewVoters: z.boolean(),
  }),
});
export type Poll = z.infer<typeof PollSchema>;

export const PostPollSchema = closedObject({
  postId: z.string(),
  poll: PollSchema,
});
export type PostPoll = z.infer<typeof PostPollSchema>;

export const PollVoterSchema = AuthorSummarySchema.extend({ votedAt: timeText });
export type PollVoter = z.infer<typeof PollVoterSchema>;

export const PostSchema = openObject({
  id: z.string(),
  type: z.string(),
  body: z.string().nullable(),
  linkPreview: anyValue,
  author: AuthorSummarySchema,
  media: z.array(MediaAssetSchema),
  hashtags: z.array(z.string()),
  quotedPost: anyValue,
  parentPostId: z.string().nullable(),
  location: openObject({
    distanceM: z.number().nullable(),
    distanceIsApproximate: z.boolean(),
  }).nullable(),
  visibility: z.string(),
  language: z.string(),
  status: z.string(),
  isPinned: z.boolean(),
  isLahza: z.boolean(),
  poll: PollSchema.nullable(),
  stats: closedObject({
    likes: nonNegativeInteger,
    comments: nonNegativeInteger,
    replies: nonNegativeInteger,
    shares: nonNegativeInteger,
    views: nonNegativeInteger,
  }),
  viewer: closedObject({
    isLiked: z.boolean(),
    isAuthor: z.boolean(),
    isReposted: z.boolean().default(false),
  }),
  publishedAt: timeText,
  createdAt: timeText,
  updatedAt: timeText,
});
export type Post = z.infer<typeof PostSchema>;

export const CommentSchema = openObject({
  id: z.string(),
  postId: z.string(),
  body: z.string(),
  parentCommentId: z.string().nullable(),
  author: AuthorSummarySchema,
  stats: closedObject({ likes: nonNegativeInteger, replies: nonNegativeInteger }),
  viewer: closedObject({ isLiked: z.boolean(), isAuthor: z.boolean() }),
  replies: z.array(anyValue),
  createdAt: timeText,
  updatedAt: timeText,
});
export type Comment = z.infer<typeof CommentSchema>;
