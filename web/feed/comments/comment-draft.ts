// A post's comment draft, one per viewer and post, kept in the query cache with no expiry so the
// feed card and the reels drawer share it and it outlives closing the comments. A send whose
// answer never came may have made the comment, and comments carry no key the service would replay
// by: before the same text goes out again, the post's comments are read for it, back to the newest
// one seen before the first attempt.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { createPostComment } from '../../service/endpoints';
import { randomUuid } from '../../service/installation';
import { pageClock, refusedByService, type UnknownAttempt } from '../../service/write-outcome';
import { sessionStore, useSessionStore } from '../../service/session-store';
import { FEED_ALL_KEY, REELS_ALL_KEY } from '../feed-keys';
import { findLandedComment, markBeforeComment } from './landed-comment';

export const COMMENT_SEND_FAILED_TEXT = "Izohni yuborib bo'lmadi. Qayta urinib ko'ring.";
export const COMMENT_LOOKUP_FAILED_TEXT =
  "Izoh yuborilgan-yuborilmaganini tekshirib bo'lmadi. Qayta urinib ko'ring.";
/** A look made too soon after a time-out: the service may still be saving the comment. */
export const COMMENT_NOT_SETTLED_TEXT =
  "Izoh hali saqlanayotgan bo'lishi mumkin. Birozdan so'ng qayta urinib ko'ring.";

/** A text whose send got no answer: it may be at the service, after the attempt's mark. */
export interface UnsettledComment extends UnknownAttempt {
  readonly body: string;
}

export interface PostCommentDraft {
  readonly body: string;
  /** +1 per edit, so a send knows whether the text changed while it ran. */
  readonly revision: number;
  /** The request identifier of the send in flight. */
  readonly pending: string | null;
  readonly error: string | null;
  /** The last send whose outcome is not known; null once one was answered. */
  readonly unsettled?: UnsettledComment | null;
}

export const EMPTY_DRAFT: PostCommentDraft = { body: '', revision: 0, pending: null, error: null };

export const commentDraftKey = (viewerId: string, postId: string) =>
  ['post-comment-draft', viewerId, postId] as const;
export const postCommentsKey = (postId: string) => ['post-comments', postId] as const;

function readDraft(client: QueryClient, key: readonly unknown[]): PostCommentDraft {
  return client.getQueryData<PostCommentDraft>(key) ?? EMPTY_DRAFT;
}

function currentViewerId(): string {
  return sessionStore.getState().viewer?.id ?? '';
}

export interface CommentDraftControls {
  readonly draft: PostCommentDraft;
  readonly edit: (body: string) => void;
  readonly send: () => Promise<void>;
}

export function useCommentDraft(postId: string): CommentDraftControls {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const key = commentDraftKey(viewerId, postId);
  const { data } = useQuery({
    queryKey: key,
    queryFn: () => readDraft(client, key),
    initialData: EMPTY_DRAFT,
    staleTime: Infinity,
    gcTime: Infinity,
  });
  const keyText = JSON.stringify(key);

  const edit = useCallback(
    (body: string) => {
      const draftKey = JSON.parse(keyText) as readonly unknown[];
      const current = readDraft(client, draftKey);
      client.setQueryData(draftKey, { ...current, body, revision: current.revision + 1 });
    },
    [client, keyText],
  );

  const send = useCallback(async () => {
    const draftKey = JSON.parse(keyText) as readonly unknown[];
    const started = readDraft(client, draftKey);
    const body = started.body.trim();
    if (body === '' || started.pending !== null) return;
    const requestId = randomUuid();
    client.setQueryData(draftKey, { ...started, pending: requestId, error: null });
    const stillWaiting = () =>
      currentViewerId() === viewerId && readDraft(client, draftKey).pending === requestId;
    // The request goes out on the next turn; a sign-out or another send in between cancels it.
    await Promise.resolve();
    if (!stillWaiting()) return;
    const fail = (error: string, unsettled: UnsettledComment | null) => {
      if (!stillWaiting()) return;
      client.setQueryData(draftKey, {
        ...readDraft(client, draftKey),
        pending: null,
        error,
        unsettled,
      });
    };
    // Shown as sent, whether this attempt or an earlier one made it.
    const settle = async () => {
      if (!stillWaiting()) return;
      const now = readDraft(client, draftKey);
      client.setQueryData(draftKey, {
        ...now,
        // Text typed during the send stays.
        body: now.revision === started.revision ? '' : now.body,
        pending: null,
        error: null,
        unsettled: null,
      });
      await Promise.all([
        client.invalidateQueries({ queryKey: postCommentsKey(postId) }),
        client.invalidateQueries({ queryKey: FEED_ALL_KEY }),
        client.invalidateQueries({ queryKey: REELS_ALL_KEY }),
      ]);
    };
    const earlier = started.unsettled?.body === body ? started.unsettled : null;
    let mark = earlier?.mark ?? null;
    if (earlier) {
      let look: Awaited<ReturnType<typeof findLandedComment>>;
      try {
        look = await findLandedComment(postId, body, earlier);
      } catch {
        // Sent blindly, the comment might be made twice; the text stays for another try.
        fail(COMMENT_LOOKUP_FAILED_TEXT, earlier);
        return;
      }
      if (!stillWaiting()) return;
      if (look.kind === 'landed') {
        await settle();
        return;
      }
      // Found nothing too soon after the failure: the service may still be making it.
      if (look.kind === 'unsure') {
        fail(COMMENT_NOT_SETTLED_TEXT, earlier);
        return;
      }
    } else {
      // The newest comment now is what a look after a lost answer reads back to.
      try {
        mark = await markBeforeComment(postId);
      } catch {
        fail(COMMENT_SEND_FAILED_TEXT, started.unsettled ?? null);
        return;
      }
      if (!stillWaiting()) return;
    }
    try {
      await createPostComment(postId, body);
    } catch (failure) {
      // Only a 4xx says nothing was made; otherwise the next send of this text looks first.
      fail(
        COMMENT_SEND_FAILED_TEXT,
        refusedByService(failure)
          ? earlier
            ? null
            : (started.unsettled ?? null)
          : { body, mark, failedAt: pageClock() },
      );
      return;
    }
    await settle();
  }, [client, keyText, postId, viewerId]);

  return { draft: data, edit, send };
}
