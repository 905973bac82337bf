import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { VirtuosoMockContext } from 'react-virtuoso';
import { afterEach, describe, expect, it } from 'vitest';
import { conversation, message } from '../../service/cache-sync/fixtures.test-support';
import { envelope, installFakeService, pending } from '../../service/fake-service.test-support';
import { queryKeys } from '../../service/query-keys';
import type { MessagePage } from '../../service/types';
import { resetWorkspace, signIn } from '../../app/desktop/desktop.test-support';
import { ConversationTimeline } from './conversation-timeline';
import type { MessagePages } from './messages-query';

const WAIT = { timeout: 10_000 } as const;
const PAGES = 8;
const PAGE_SIZE = 50;
const ROW_HEIGHT = 60;
const VIEW_HEIGHT = 600;

/** Page `index` of the conversation, newest first: 50 read messages each. */
function messagePage(index: number): MessagePage {
  const to = PAGES * PAGE_SIZE - index * PAGE_SIZE;
  const from = to - PAGE_SIZE + 1;
  const items = [];
  for (let seq = from; seq <= to; seq += 1) {
    items.push(message({ id: `m${String(seq)}`, seq: String(seq), conversationId: 'c1' }));
  }
  return {
    items,
    hasMore: from > 1,
    nextBeforeSeq: from > 1 ? String(from) : null,
    latestSeq: null,
  };
}

/** A conversation with eight pages loaded, its timeline opened at its unread messages (oldest page). */
function renderTimeline() {
  // Older pages, asked for by the sequence they end before; nothing else is answered.
  const service = installFakeService((request) => {
    const before = new URL(request.url).searchParams.get('beforeSeq');
    if (!request.path.startsWith('/chat/conversations/c1/messages') || before === null) {
      return pending();
    }
    return envelope(messagePage((PAGES * PAGE_SIZE + 1 - Number(before)) / PAGE_SIZE));
  });
  signIn();
  resetWorkspace();
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false, staleTime: Infinity } },
  });
  const pages = Array.from({ length: PAGES }, (_, index) => messagePage(index));
  client.setQueryData<MessagePages>(queryKeys.messages.of('c1'), {
    pages,
    pageParams: pages.map((_, index) =>
      index === 0 ? null : String(PAGES * PAGE_SIZE - index * PAGE_SIZE + 1),
    ),
  });
  client.setQueryData(queryKeys.conversation.detail('c1'), conversation({ id: 'c1' }));
  const view = render(
    <QueryClientProvider client={client}>
      <VirtuosoMockContext.Provider value={{ viewportHeight: VIEW_HEIGHT, itemHeight: ROW_HEIGHT }}>
        <ConversationTimeline
          conversationId="c1"
          onReply={() => undefined}
          onThread={() => undefined}
          onBackToLatest={() => undefined}
        />
      </VirtuosoMockContext.Provider>
    </QueryClientProvider>,
  );
  const loadedPages = () =>
    client.getQueryData<MessagePages>(queryKeys.messages.of('c1'))?.pages.length;
  return { view, loadedPages, service };
}

/**
 * jsdom lays nothing out: the list's scroller is given a scroll offset that moves as a browser's
 * does (the list's own scrolls included) and the height of the rows loaded.
 */
function fakeScrolling(container: HTMLElement, loadedRows: () => number) {
  const scroller = container.querySelector<HTMLElement>('.message-virtuoso');
  if (scroller === null) throw new Error('no list');
  const height = () => loadedRows() * ROW_HEIGHT;
  let offset = 0;
  const moveTo = (top: number) => {
    offset = Math.max(0, Math.min(top, height() - VIEW_HEIGHT));
    scroller.dispatchEvent(new Event('scroll'));
  };
  Object.defineProperties(scroller, {
    scrollHeight: { configurable: true, get: height },
    scrollTop: { configurable: true, get: () => offset, set: moveTo },
    scrollBy: {
      configurable: true,
      value: ({ top = 0 }: ScrollToOptions) => {
        moveTo(offset + top);
      },
    },
    scrollTo: {
      configurable: true,
      value: ({ top = 0 }: ScrollToOptions) => {
        moveTo(top);
      },
    },
  });
  return {
    offset: () => offset,
    toRow: (row: number) => {
      act(() => {
        moveTo(row * ROW_HEIGHT);
      });
    },
    toBottom: () => {
      act(() => {
        moveTo(height());
      });
    },
    toTop: () => {
      act(() => {
        moveTo(0);
      });
    },
  };
}

afterEach(() => {
  cleanup();
});

describe('the pages the timeline keeps', { timeout: 30_000 }, () => {
  it('drops those far above the view and loads them again on the way up', async () => {
    const { view, loadedPages, service } = renderTimeline();
    await waitFor(() => {
      expect(view.container.querySelector('[data-message-id]')).not.toBeNull();
    }, WAIT);
    const scrolling = fakeScrolling(view.container, () => (loadedPages() ?? 0) * PAGE_SIZE);
    // Regression: pages dropped while the reader was higher up slid the view down a page at a
    // time in the real engine; they only go at the newest messages.
    scrolling.toRow(300);
    await waitFor(() => {
      expect(view.container.querySelector('[data-message-id="m305"]')).not.toBeNull();
    }, WAIT);
    expect(loadedPages()).toBe(PAGES);

    scrolling.toBottom();
    await waitFor(() => {
      expect(view.container.querySelector('[data-message-id="m400"]')).not.toBeNull();
    }, WAIT);
    // At the newest message: its page and the messages within reach above the view stay.
    await waitFor(() => {
      expect(loadedPages()).toBe(4);
    }, WAIT);
    // Still at the newest message: the list kept its place.
    expect(view.container.querySelector('[data-message-id="m400"]')).not.toBeNull();
    expect(scrolling.offset()).toBe(4 * PAGE_SIZE * ROW_HEIGHT - VIEW_HEIGHT);

    // Up to the top (again until the list takes the scroll): the first dropped page is asked for.
    const olderAsked = () =>
      service.requests
        .filter((request) => request.path.startsWith('/chat/conversations/c1/messages'))
        .map((request) => new URL(request.url).searchParams.get('beforeSeq'));
    await waitFor(() => {
      scrolling.toTop();
      expect(olderAsked()).toEqual(['201']);
    }, WAIT);
    await waitFor(() => {
      expect(loadedPages()).toBe(5);
    }, WAIT);
  });

  it('keeps only the newest page once the conversation is left', async () => {
    const { view, loadedPages } = renderTimeline();
    await waitFor(() => {
      expect(view.container.querySelector('[data-message-id]')).not.toBeNull();
    }, WAIT);
    expect(loadedPages()).toBe(PAGES);
    view.unmount();
    expect(loadedPages()).toBe(1);
  });
});
