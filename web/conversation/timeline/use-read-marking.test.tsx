import { QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { conversation, conversationPages } from '../../service/cache-sync/fixtures.test-support';
import * as endpoints from '../../service/endpoints';
import { createQueryClient } from '../../service/query-client';
import { queryKeys } from '../../service/query-keys';
import type { Conversation, ReadState } from '../../service/types';
import { READ_MARK_DEBOUNCE_MS, READ_MARK_RETRY_BASE_MS } from './timeline-model';
import { useReadMarking } from './use-read-marking';

vi.mock('../../service/endpoints', async (original) => {
  const actual = await original<typeof import('../../service/endpoints')>();
  return { ...actual, markConversationRead: vi.fn() };
});

const markConversationRead = vi.mocked(endpoints.markConversationRead);

/** A read mark the fake service holds until the test answers it. */
interface HeldMark {
  readonly seq: string;
  readonly answer: (ok: boolean) => void;
}

describe('useReadMarking', () => {
  let held: HeldMark[];

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    held = [];
    markConversationRead.mockImplementation(
      (_conversationId, seq) =>
        new Promise<ReadState>((resolve, reject) => {
          held.push({
            seq,
            answer: (ok) => {
              if (ok) resolve({ lastReadSeq: seq, unreadCount: 0, unreadMentionCount: 0 });
              else reject(new Error('Kutilgan xato'));
            },
          });
        }),
    );
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    markConversationRead.mockReset();
  });

  function renderMarking(client = createQueryClient()) {
    const wrapper = ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={client}>{children}</QueryClientProvider>
    );
    return renderHook(() => useReadMarking('c1', true), { wrapper });
  }

  const sent = () => held.map((mark) => mark.seq);
  const elapse = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
  const answerLast = async (ok: boolean) => {
    await act(async () => {
      held.at(-1)?.answer(ok);
      await vi.advanceTimersByTimeAsync(0);
    });
  };

  // The older mark's answers, in order; the newer position is noted while its first is awaited.
  it.each([
    { name: 'the older mark succeeds at once', answers: [true], older: ['10'] },
    {
      name: 'the older mark succeeds on its third attempt',
      answers: [false, false, true],
      older: ['10', '10', '10'],
    },
    {
      name: 'every attempt of the older mark fails',
      answers: [false, false, false],
      older: ['10', '10', '10'],
    },
  ])(
    'a newer position waits for the older mark to end, then for its own quiet moment: $name',
    async ({ answers, older }) => {
      const { result } = renderMarking();
      act(() => {
        result.current('10');
      });
      await elapse(READ_MARK_DEBOUNCE_MS);
      expect(sent()).toEqual(['10']);

      act(() => {
        result.current('12');
      });
      for (const [attempt, ok] of answers.entries()) {
        // Long past the newer position's quiet moment: it is still held back.
        await elapse(READ_MARK_DEBOUNCE_MS * 2);
        expect(sent()).toEqual(older.slice(0, attempt + 1));
        await answerLast(ok);
        if (!ok && attempt + 1 < answers.length) {
          await elapse(READ_MARK_RETRY_BASE_MS * 2 ** attempt);
        }
      }

      await elapse(READ_MARK_DEBOUNCE_MS - 1);
      expect(sent()).toEqual(older);
      await elapse(1);
      expect(sent()).toEqual([...older, '12']);
    },
  );

  it('writes the answer into the caches when it comes after the timeline went away', async () => {
    const client = createQueryClient();
    client.setQueryData(queryKeys.conversation.detail('c1'), conversation({ unreadCount: 3 }));
    client.setQueryData(
      queryKeys.conversations.list('all'),
      conversationPages([conversation({ unreadCount: 3 })]),
    );
    const { result, unmount } = renderMarking(client);
    act(() => {
      result.current('10');
    });
    await elapse(READ_MARK_DEBOUNCE_MS);
    expect(sent()).toEqual(['10']);

    // Another conversation was opened before the service answered.
    unmount();
    await answerLast(true);
    expect(
      client.getQueryData<Conversation>(queryKeys.conversation.detail('c1'))?.viewer,
    ).toMatchObject({ lastReadSeq: '10', unreadCount: 0 });
    const list = client.getQueryData<{ pages: { items: Conversation[] }[] }>(
      queryKeys.conversations.list('all'),
    );
    expect(list?.pages[0]?.items[0]?.viewer.unreadCount).toBe(0);
  });
});
