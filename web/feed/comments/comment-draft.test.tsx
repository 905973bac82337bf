import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPostComment } from '../../service/endpoints';
import { sessionStore } from '../../service/session-store';
import type { Viewer } from '../../service/types';
import { COMMENT_SEND_FAILED_TEXT, commentDraftKey, useCommentDraft } from './comment-draft';

vi.mock('../../service/endpoints', async (original) => ({
  ...(await original<typeof import('../../service/endpoints')>()),
  createPostComment: vi.fn(),
}));

const send = vi.mocked(createPostComment);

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
