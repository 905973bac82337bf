import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../service/api-error';
import { createPostComment, listPostComments } from '../../service/endpoints';
import { sessionStore } from '../../service/session-store';
import type { Comment, Viewer } from '../../service/types';
import {
  COMMENT_LOOKUP_FAILED_TEXT,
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

// Comments are dated from the start of the case, with margins far wider than a case takes: the
// query cache runs on the real clock.
let caseStart = 0;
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
    createdAt: new Date(caseStart + secondsAfter * 1000).toISOString(),
    updatedAt: new Date(caseStart + secondsAfter * 1000).toISOString(),
  };
}

const page = (items: Comment[], nextCursor: string | null = null) => ({
  items,
  nextCursor,
  hasMore: nextCursor !== null,
});

// The client's clock is pinned: "made since the send began" compares with it.
const PINNED_NOW = new Date('2026-03-14T09:30:00Z');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'], now: PINNED_NOW });
  caseStart = Date.now();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('sending a comment again after a failed send', () => {
  const LOST = new ApiError("Internetga ulanib bo'lmadi", 0, 'NETWORK');
  const TIMED_OUT = new ApiError("So'rov vaqti tugadi", 0, 'TIMEOUT');
  const GATEWAY = new ApiError('Gateway Timeout', 504);
  const REFUSED = new ApiError("Izoh bo'sh", 422, 'VALIDATION_FAILED');
  const landedPage = () => page([comment('Salom', 10 * MINUTE), comment('Boshqa', 0)]);

  it.each([
    ['a lost answer, the comment landed', LOST, landedPage, 1, { body: '', error: null }],
    ['a time-out, the comment landed', TIMED_OUT, landedPage, 1, { body: '', error: null }],
    [
      'a 504, the comment did not land',
      GATEWAY,
      () => page([comment('Salom', -60 * MINUTE), comment('Salom', 10 * MINUTE, false)]),
      2,
      { body: '', error: null },
    ],
    [
      'a lost answer, the look-up failed',
      LOST,
      new ApiError('Bad Gateway', 502),
      1,
      { body: 'Salom', error: COMMENT_LOOKUP_FAILED_TEXT },
    ],
    ['a 4xx: sent again without a look-up', REFUSED, null, 2, { body: '', error: null }],
  ] as const)('%s', async (_case, failure, lookup, sends, after) => {
    send.mockRejectedValueOnce(failure).mockResolvedValue({} as never);
    if (lookup instanceof Error) list.mockRejectedValue(lookup);
    else if (lookup !== null) list.mockResolvedValue(lookup());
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
    await act(() => result.current.send());
    await waitFor(() => {
      expect(result.current.draft).toMatchObject({ ...after, pending: null });
    });
    expect(send).toHaveBeenCalledTimes(sends);
    expect(list).toHaveBeenCalledTimes(lookup === null ? 0 : 1);
  });

  it('looks again on the next send after a failed look-up, and then sends nothing', async () => {
    send.mockRejectedValueOnce(LOST);
    list.mockRejectedValueOnce(LOST).mockResolvedValueOnce(landedPage());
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
    expect(list).not.toHaveBeenCalled();
    expect(send).toHaveBeenLastCalledWith('post-1', 'Salom, dunyo');
  });
});

describe('findLandedComment', () => {
  it('reads older pages only while they reach back to the attempt', async () => {
    const read = vi
      .fn<(postId: string, cursor: string | null) => Promise<ReturnType<typeof page>>>()
      .mockResolvedValueOnce(page([comment('Zo‘r', 5), comment('Ajoyib', 4)], '2'))
      .mockResolvedValueOnce(page([comment('Salom', 3), comment('Salom', -1)], '4'));
    await expect(findLandedComment('post-1', 'Salom', caseStart, read)).resolves.toBe(true);
    expect(read.mock.calls).toEqual([
      ['post-1', null],
      ['post-1', '2'],
    ]);

    read.mockReset();
    read.mockResolvedValueOnce(page([comment('Zo‘r', 5), comment('Salom', -1)], '2'));
    await expect(findLandedComment('post-1', 'Salom', caseStart, read)).resolves.toBe(false);
    expect(read).toHaveBeenCalledTimes(1);
  });
});
