import { useInfiniteQuery } from '@tanstack/react-query';
import { LoaderCircle, Send } from 'lucide-react';
import { useId, type SubmitEvent } from 'react';
import { listPostComments } from '../../service/endpoints';
import type { Comment } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button } from '../../kit';
import { formatPostTime } from '../posts/feed-format';
import { postCommentsKey, useCommentDraft } from './comment-draft';

export const COMMENT_TEXTS = {
  field: 'Izoh yozing',
  hint: 'Izoh yozing…',
  send: 'Izohni yuborish',
  sending: 'Izoh yuborilmoqda…',
  loading: ' Yuklanmoqda…',
  failed: "Izohlarni yuklab bo'lmadi.",
  retry: 'Qayta urinish',
  empty: 'Birinchi izohni yozing.',
  older: 'Oldingi izohlar',
  olderLoading: 'Yuklanmoqda…',
  olderFailed: 'Izohlarni qayta yuklash',
} as const;

function CommentRow({ comment }: { comment: Comment }) {
  return (
    <li className="post-comment">
      <Avatar
        src={comment.author.avatarThumbUrl ?? comment.author.avatarUrl}
        name={comment.author.displayName}
        size="xs"
      />
      <div className="post-comment-copy">
        <p className="post-comment-head">
          <span className="post-comment-author">{comment.author.displayName}</span>
          <time dateTime={comment.createdAt}>{formatPostTime(comment.createdAt)}</time>
        </p>
        <p className="post-comment-body">{comment.body}</p>
      </div>
    </li>
  );
}

export interface PostCommentsProps {
  readonly postId: string;
  /** The text field takes the focus when shown (the reels drawer). */
  readonly autoFocus?: boolean;
}

/** A post's comments and its shared draft. */
export function PostComments({ postId, autoFocus = false }: PostCommentsProps) {
  const { draft, edit, send } = useCommentDraft(postId);
  const fieldId = useId();
  const comments = useInfiniteQuery({
    queryKey: postCommentsKey(postId),
    queryFn: ({ pageParam }) => listPostComments(postId, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.nextCursor ?? undefined,
  });
  const pending = draft.pending !== null;
  const blocked = draft.body.trim() === '' || pending;
  const submit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (blocked) return;
    void send();
  };
  const items = comments.data?.pages.flatMap((page) => page.items) ?? [];

  return (
    <div className="post-comments">
      <form className="post-comment-form" onSubmit={submit}>
        <label className="visually-hidden" htmlFor={fieldId}>
          {COMMENT_TEXTS.field}
        </label>
        <input
          id={fieldId}
          className="post-comment-field"
          placeholder={COMMENT_TEXTS.hint}
          value={draft.body}
          // The drawer asks for it: its one job is writing a comment.
          autoFocus={autoFocus}
          onChange={(event) => {
            edit(event.target.value);
          }}
        />
        <Button
          type="submit"
          variant="primary"
          className="post-comment-send"
          aria-label={COMMENT_TEXTS.send}
          aria-disabled={blocked}
        >
          {pending ? (
            <LoaderCircle className="feed-spinner" aria-hidden="true" />
          ) : (
            <Send aria-hidden="true" />
          )}
        </Button>
      </form>
      {draft.error !== null ? (
        <p className="post-comment-line post-comment-error" role="alert">
          {draft.error}
        </p>
      ) : pending ? (
        <p className="post-comment-line" role="status">
          {COMMENT_TEXTS.sending}
        </p>
      ) : null}
      {comments.data === undefined ? (
        comments.isError ? (
          <div className="post-comments-state" role="alert">
            <p>{COMMENT_TEXTS.failed}</p>
            <Button variant="secondary" onClick={() => void comments.refetch()}>
              {COMMENT_TEXTS.retry}
            </Button>
          </div>
        ) : (
          <p className="post-comments-state" role="status">
            <LoaderCircle className="feed-spinner" aria-hidden="true" />
            {COMMENT_TEXTS.loading}
          </p>
        )
      ) : items.length === 0 ? (
        <p className="post-comments-state">{COMMENT_TEXTS.empty}</p>
      ) : (
        <>
          <ul className="post-comment-list">
            {items.map((comment) => (
              <CommentRow key={comment.id} comment={comment} />
            ))}
          </ul>
          {comments.hasNextPage ? (
            <Button
              variant="ghost"
              className="post-comments-older"
              disabled={comments.isFetchingNextPage}
              onClick={() => void comments.fetchNextPage()}
            >
              {comments.isFetchingNextPage
                ? COMMENT_TEXTS.olderLoading
                : comments.isFetchNextPageError
                  ? COMMENT_TEXTS.olderFailed
                  : COMMENT_TEXTS.older}
            </Button>
          ) : null}
        </>
      )}
    </div>
  );
}
