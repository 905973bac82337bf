// Whether a comment whose answer was lost landed after all. Comments carry no key the service
// would replay by, so the post's newest comments are read for one by the viewer with the same
// text, made since the attempt began.
import { listPostComments } from '../../service/endpoints';
import type { Comment, Page } from '../../service/types';

// Pages of comments read at most, newest first; a comment just made is on the first.
const LOOKUP_PAGES = 5;

export type CommentPageRead = (postId: string, cursor: string | null) => Promise<Page<Comment>>;

export async function findLandedComment(
  postId: string,
  body: string,
  since: number,
  read: CommentPageRead = listPostComments,
): Promise<boolean> {
  let cursor: string | null = null;
  for (let page = 0; page < LOOKUP_PAGES; page += 1) {
    const { items, hasMore, nextCursor } = await read(postId, cursor);
    const recent = items.filter((comment) => Date.parse(comment.createdAt) >= since);
    if (recent.some((comment) => comment.viewer.isAuthor && comment.body.trim() === body)) {
      return true;
    }
    // Newest first: once a page reaches back past the attempt, nothing older can be it.
    if (recent.length < items.length || !hasMore || nextCursor === null) return false;
    cursor = nextCursor;
  }
  return false;
}
