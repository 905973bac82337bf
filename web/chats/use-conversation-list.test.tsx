import { QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as endpoints from '../service/endpoints';
import { createQueryClient } from '../service/query-client';
import type { Conversation, Page } from '../service/types';
import { SEARCH_SETTLE_MS, useConversationList } from './use-conversation-list';

vi.mock('../service/endpoints', async (original) => {
  const actual = await original<typeof import('../service/endpoints')>();
  return { ...actual, listConversations: vi.fn() };
});

const listConversations = vi.mocked(endpoints.listConversations);

interface HeldRequest {
  readonly q: string | undefined;
  readonly signal: AbortSignal | undefined;
  readonly answer: (page: Page<Conversation>) => void;
}

describe('useConversationList', () => {
  let held: HeldRequest[];

  beforeEach(() => {
    vi.useFakeTimers();
    held = [];
    listConversations.mockImplementation(
      (_filter, { q, signal } = {}) =>
        new Promise((answer) => {
          held.push({ q, signal, answer });
        }),
    );
  });

  afterEach(() => {
    vi.useRealTimers();
    listConversations.mockReset();
  });

  function renderList(search: string) {
    const client = createQueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={client}>{children}</QueryClientProvider>
    );
    return renderHook(({ text }) => useConversationList('all', text), {
      wrapper,
      initialProps: { text: search },
    });
  }

  const searches = () => held.filter((request) => request.q !== undefined);

  it('asks once the text has settled, and aborts a search the next one replaced', async () => {
    const { rerender } = renderList('');
    rerender({ text: 'Ali' });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_SETTLE_MS - 1));
    expect(searches()).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(searches().map((request) => request.q)).toEqual(['Ali']);

    rerender({ text: 'Alisher' });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_SETTLE_MS));
    expect(searches().map((request) => request.q)).toEqual(['Ali', 'Alisher']);
    const [first, second] = searches();
    expect(first?.signal?.aborted).toBe(true);
    expect(second?.signal?.aborted).toBe(false);
  });

  it('never asks for text typed and replaced before it settled', async () => {
    const { rerender } = renderList('');
    for (const text of ['A', 'Al', 'Ali', 'Alis']) {
      rerender({ text });
      await act(() => vi.advanceTimersByTimeAsync(SEARCH_SETTLE_MS / 2));
    }
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_SETTLE_MS));
    expect(searches().map((request) => request.q)).toEqual(['Alis']);
  });
});
