import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../service/api-error';
import { createPostComment, listPostComments } from '../../service/endpoints';
import { sessionStore } from '../../service/session-store';
import type { Comment, Viewer } from '../../service/types';
import { pageClock } from '../../service/write-outcome';
import {
  COMMENT_LOOKUP_FAILED_TEXT,
  COMMENT_NOT_SETTLED_TEXT,
  COMMENT_SEND_FAILED_TEXT,
  commentDraftKey,
  useCommentDraft,
} from './comment-draft';
import { findLandedComment } from './landed-comment';

vi.mock('../../service/endpoints', async (original) => ({
  ...(await original<typeof import('../../service/endpoints')>()),
  createPostComment: vi.fn(),
  listPostComments: vi.fn(),
}));

const send = vi.mocked(createPostComment);
const list = vi.mocked(listPostComments);

function deferred() {
  let resolve: () => void = () => undefined;
  let reject: (error: Error) => void = () => undefined;
  const promise = new Promise<never>((done, fail) => {
    resolve = () => {
      done(undefined as never);
    };
    reject = fail;
  });
  return { promise, resolve, reject };
}

let client: QueryClient;
const wrapper = ({ children }: { children: ReactNode }) => (
  <QueryClientProvider client={client}>{children}</QueryClientProvider>
);

beforeEach(() => {
  client = new QueryClient();
  sessionStore.setState({ viewer: { id: 'u-aziz' } as Viewer });
  send.mockReset();
  list.mockReset();
  // The newest comments read before a first send: none yet.
  list.mockResolvedValue({ items: [], nextCursor: null, hasMore: false });
});
afterEach(() => {
  client.clear();
});

describe('useCommentDraft', () => {
  it('is shared by two views of the same post and outlives them', async () => {
    const card = renderHook(() => useCommentDraft('post-1'), { wrapper });
    const drawer = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      card.result.current.edit('Ajoyib');
    });
    await waitFor(() => {
      expect(drawer.result.current.draft.body).toBe('Ajoyib');
    });
    card.unmount();
    drawer.unmount();
    const reopened = renderHook(() => useCommentDraft('post-1'), { wrapper });
    expect(reopened.result.current.draft).toMatchObject({ body: 'Ajoyib', revision: 1 });
    expect(
      client.getQueryCache().find({ queryKey: commentDraftKey('u-aziz', 'post-1') })?.options
        .gcTime,
    ).toBe(Infinity);
  });

  it('keeps text typed while the send runs, and clears text that was sent', async () => {
    const pending = deferred();
    send.mockReturnValueOnce(pending.promise);
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit('  Birinchi  ');
    });
    let sending: Promise<void> = Promise.resolve();
    act(() => {
      sending = result.current.send();
    });
    await waitFor(() => {
      expect(send).toHaveBeenCalledWith('post-1', 'Birinchi');
    });
    act(() => {
      result.current.edit('Ikkinchi');
    });
    await act(async () => {
      pending.resolve();
      await sending;
    });
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({ body: 'Ikkinchi', pending: null, error: null });
    });

    send.mockResolvedValueOnce({} as never);
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft.body).toBe('');
    });
  });

  it('keeps the text and shows the failure when the send fails', async () => {
    send.mockRejectedValueOnce(new Error('500'));
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit('Salom');
    });
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({
        body: 'Salom',
        pending: null,
        error: COMMENT_SEND_FAILED_TEXT,
      });
    });
  });

  it.each([
    ['an empty text', ''],
    ['only blanks', '   '],
  ])('sends nothing for %s', async (_name, body) => {
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit(body);
    });
    await act(() => result.current.send());
    expect(send).not.toHaveBeenCalled();
    expect(result.current.draft.pending).toBeNull();
  });

  it('ignores the answer of a send when the viewer changed meanwhile', async () => {
    const pending = deferred();
    send.mockReturnValueOnce(pending.promise);
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit('Salom');
    });
    let sending: Promise<void> = Promise.resolve();
    act(() => {
      sending = result.current.send();
    });
    await waitFor(() => {
      expect(send).toHaveBeenCalled();
    });
    sessionStore.setState({ viewer: { id: 'u-boshqa' } as Viewer });
    await act(async () => {
      pending.resolve();
      await sending;
    });
    const old = client.getQueryData(commentDraftKey('u-aziz', 'post-1'));
    expect(old).toMatchObject({ body: 'Salom' });
  });
});

// The client's clocks are pinned: the wall clock to an instant the comments are dated from, the
// page's steady clock (how long after a failure a look comes) moved only by the case.
const PINNED_NOW = new Date('2026-03-14T09:30:00Z');
const MINUTE = 60;

function comment(body: string, secondsAfter: number, isAuthor = true): Comment {
  return {
    id: `cm-${body}-${String(secondsAfter)}`,
    postId: 'post-1',
    body,
    parentCommentId: null,
    author: { id: isAuthor ? 'u-aziz' : 'u-malika' } as Comment['author'],
    stats: { likes: 0, replies: 0 },
    viewer: { isLiked: false, isAuthor },
    replies: [],
    createdAt: new Date(PINNED_NOW.getTime() + secondsAfter * 1000).toISOString(),
    updatedAt: new Date(PINNED_NOW.getTime() + secondsAfter * 1000).toISOString(),
  };
}

const page = (items: Comment[], nextCursor: string | null = null) => ({
  items,
  nextCursor,
  hasMore: nextCursor !== null,
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'performance'], now: PINNED_NOW });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('sending a comment again after a failed send', () => {
  const LOST = new ApiError("Internetga ulanib bo'lmadi", 0, 'NETWORK');
  const TIMED_OUT = new ApiError("So'rov vaqti tugadi", 0, 'TIMEOUT');
  const GATEWAY = new ApiError('Gateway Timeout', 504);
  const REFUSED = new ApiError("Izoh bo'sh", 422, 'VALIDATION_FAILED');
  // The service's times are its own: the comment seen before the send, and one made 10 minutes on.
  const before = () => page([comment('Boshqa', 0)]);
  const landedPage = () => page([comment('Salom', 10 * MINUTE), comment('Boshqa', 0)]);
  const SETTLED = 31_000;

  it.each([
    ['a lost answer, the comment landed', LOST, landedPage, 0, 1, { body: '', error: null }],
    ['a time-out, the comment landed', TIMED_OUT, landedPage, 0, 1, { body: '', error: null }],
    [
      'a time-out, nothing found at once',
      TIMED_OUT,
      before,
      0,
      1,
      { body: 'Salom', error: COMMENT_NOT_SETTLED_TEXT },
    ],
    [
      'a 504, the comment did not land: an older twin and another author are not it',
      GATEWAY,
      () =>
        page([comment('Salom', 10 * MINUTE, false), comment('Boshqa', 0), comment('Salom', -60)]),
      SETTLED,
      2,
      { body: '', error: null },
    ],
    [
      'a lost answer, the look-up failed',
      LOST,
      new ApiError('Bad Gateway', 502),
      0,
      1,
      { body: 'Salom', error: COMMENT_LOOKUP_FAILED_TEXT },
    ],
    ['a 4xx: sent again without a look-up', REFUSED, null, 0, 2, { body: '', error: null }],
  ] as const)('%s', async (_case, failure, lookup, later, sends, after) => {
    send.mockRejectedValueOnce(failure).mockResolvedValue({} as never);
    list.mockResolvedValueOnce(page([comment('Boshqa', 0), comment('Salom', -60)]));
    if (lookup instanceof Error) list.mockRejectedValueOnce(lookup);
    else if (lookup !== null) list.mockResolvedValueOnce(lookup());
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit('Salom');
    });
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({
        body: 'Salom',
        error: COMMENT_SEND_FAILED_TEXT,
      });
    });
    vi.advanceTimersByTime(later);
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({ ...after, pending: null });
    });
    expect(send).toHaveBeenCalledTimes(sends);
    // The mark before the first send, then the look (or, after a 4xx, the mark of a new first send).
    expect(list).toHaveBeenCalledTimes(2);
  });

  it('looks again on the next send after a failed look-up, and then sends nothing', async () => {
    send.mockRejectedValueOnce(LOST);
    list
      .mockResolvedValueOnce(before())
      .mockRejectedValueOnce(LOST)
      .mockResolvedValueOnce(landedPage());
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit('Salom');
    });
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft.error).toBe(COMMENT_SEND_FAILED_TEXT);
    });
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({
        body: 'Salom',
        error: COMMENT_LOOKUP_FAILED_TEXT,
      });
    });
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({ body: '', error: null, pending: null });
    });
    expect(send).toHaveBeenCalledTimes(1);
  });

  it('sends another text without a look-up', async () => {
    send.mockRejectedValueOnce(LOST).mockResolvedValue({} as never);
    const { result } = renderHook(() => useCommentDraft('post-1'), { wrapper });
    act(() => {
      result.current.edit('Salom');
    });
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft.error).toBe(COMMENT_SEND_FAILED_TEXT);
    });
    act(() => {
      result.current.edit('Salom, dunyo');
    });
    await act(() => result.current.send());
    // Only the marks read before each first send.
    expect(list).toHaveBeenCalledTimes(2);
    expect(send).toHaveBeenLastCalledWith('post-1', 'Salom, dunyo');
  });
});

describe('findLandedComment', () => {
  const attempt = (mark: Comment) => ({
    mark: { id: mark.id, at: mark.createdAt },
    failedAt: pageClock() - 60_000,
  });

  it('reads older pages until one reaches the mark', async () => {
    const read = vi
      .fn<(postId: string, cursor: string | null) => Promise<ReturnType<typeof page>>>()
      .mockResolvedValueOnce(page([comment('Zo‘r', 5), comment('Ajoyib', 4)], '2'))
      .mockResolvedValueOnce(page([comment('Salom', 3), comment('Salom', -1)], '4'));
    const look = findLandedComment('post-1', 'Salom', attempt(comment('Salom', -1)), read);
    await expect(look).resolves.toMatchObject({ kind: 'landed', item: { body: 'Salom' } });
    expect(read.mock.calls).toEqual([
      ['post-1', null],
      ['post-1', '2'],
    ]);

    read.mockReset();
    read.mockResolvedValueOnce(page([comment('Zo‘r', 5), comment('Salom', -1)], '2'));
    const again = findLandedComment('post-1', 'Salom', attempt(comment('Salom', -1)), read);
    await expect(again).resolves.toEqual({ kind: 'absent' });
    expect(read).toHaveBeenCalledTimes(1);
  });
});
