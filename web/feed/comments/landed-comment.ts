// Whether a comment whose answer was lost landed after all. Comments carry no key the service
// would replay by, so the post's comments are read, newest first, for one by the viewer with the
// same text made after the newest comment seen before the first attempt: the service's own ids
// and times place it, never the client's clock.
import { listPostComments } from '../../service/endpoints';
import type { Comment, Page } from '../../service/types';
import {
  lookBeforeSending,
  markBefore,
  type LookupOutcome,
  type LookupReader,
  type ServiceMark,
  type UnknownAttempt,
} from '../../service/write-outcome';

export type CommentPageRead = (postId: string, cursor: string | null) => Promise<Page<Comment>>;

const commentMark = (comment: Comment): ServiceMark => ({
  id: comment.id,
  at: comment.createdAt,
});

function commentReader(postId: string, read: CommentPageRead): LookupReader<Comment> {
  return async (cursor) => {
    const { items, hasMore, nextCursor } = await read(postId, cursor);
    return { items, next: hasMore ? nextCursor : null };
  };
}

/** The post's newest comment before a first attempt: what a later look reads back to. */
export function markBeforeComment(
  postId: string,
  read: CommentPageRead = listPostComments,
): Promise<ServiceMark | null> {
  return markBefore(commentReader(postId, read), commentMark);
}

/** The look before `body` goes to the post again after `attempt`'s unknown outcome. */
export function findLandedComment(
  postId: string,
  body: string,
  attempt: UnknownAttempt,
  read: CommentPageRead = listPostComments,
): Promise<LookupOutcome<Comment>> {
  return lookBeforeSending(attempt, {
    read: commentReader(postId, read),
    markOf: commentMark,
    matches: (comment) => comment.viewer.isAuthor && comment.body.trim() === body,
  });
}
