import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { VirtuosoMockContext } from 'react-virtuoso';
import { afterEach, describe, expect, it } from 'vitest';
import { message } from '../../service/cache-sync/fixtures.test-support';
import { envelope, installFakeService, pending } from '../../service/fake-service.test-support';
import { queryKeys } from '../../service/query-keys';
import type { MessageThreadPage } from '../../service/types';
import { resetWorkspace, signIn } from '../../app/desktop/desktop.test-support';
import { ThreadPane } from './thread-pane';
import type { ThreadPages } from './thread-query';

const WAIT = { timeout: 10_000 } as const;
const PAGES = 6;
const PAGE_SIZE = 50;
const ROW_HEIGHT = 60;
const VIEW_HEIGHT = 600;
const ROOT = message({ id: 'root', seq: '1', conversationId: 'c1' });

/** The replies after `afterSeq` (none: from the first), 50 a page, six pages in all. */
function threadPage(afterSeq: number): MessageThreadPage {
  const items = [];
  for (let seq = afterSeq + 1; seq <= afterSeq + PAGE_SIZE; seq += 1) {
    items.push(message({ id: `r${String(seq)}`, seq: String(seq), conversationId: 'c1' }));
  }
  const hasMore = afterSeq + PAGE_SIZE < PAGES * PAGE_SIZE;
  return {
    items,
    hasMore,
    nextBeforeSeq: null,
    latestSeq: String(afterSeq + PAGE_SIZE),
    root: ROOT,
  };
}

afterEach(() => {
  cleanup();
});

describe('the pages the thread pane keeps', { timeout: 30_000 }, () => {
  it('drops those far below the view, loads them again on the way down and keeps one once closed', async () => {
    const service = installFakeService((request) => {
      if (!request.path.startsWith('/chat/messages/root/thread')) return pending();
      return envelope(threadPage(Number(new URL(request.url).searchParams.get('afterSeq') ?? 0)));
    });
    signIn();
    resetWorkspace();
    const client = new QueryClient({
      defaultOptions: { queries: { retry: false, staleTime: Infinity } },
    });
    // Every reply loaded, as reading to the end of the thread leaves them.
    const afters = Array.from({ length: PAGES }, (_, index) => index * PAGE_SIZE);
    client.setQueryData<ThreadPages>(queryKeys.thread.of('root'), {
      pages: afters.map(threadPage),
      pageParams: afters.map((after) => (after === 0 ? null : String(after))),
    });
    const loadedPages = () =>
      client.getQueryData<ThreadPages>(queryKeys.thread.of('root'))?.pages.length;
    const view = render(
      <QueryClientProvider client={client}>
        <VirtuosoMockContext.Provider
          value={{ viewportHeight: VIEW_HEIGHT, itemHeight: ROW_HEIGHT }}
        >
          <ThreadPane root={ROOT} onClose={() => undefined} />
        </VirtuosoMockContext.Provider>
      </QueryClientProvider>,
    );
    // jsdom scrolls nothing: the list is told where it is.
    const scroller = await waitFor(() => {
      const found = view.container.querySelector('.conversation-thread-virtuoso');
      if (found === null) throw new Error('no list yet');
      return found;
    }, WAIT);
    const scrollTo = (top: number) => {
      Object.defineProperty(scroller, 'scrollTop', { configurable: true, value: top });
      act(() => {
        scroller.dispatchEvent(new Event('scroll'));
      });
    };
    // At the first replies: their page and two more stay.
    scrollTo(0);
    await waitFor(() => {
      expect(loadedPages()).toBe(3);
    }, WAIT);
    expect(view.container.querySelector('[data-message-id="r1"]')).not.toBeNull();

    // Down to the end of what is left: the first dropped page is asked for.
    await waitFor(() => {
      scrollTo(150 * ROW_HEIGHT - VIEW_HEIGHT);
      expect(loadedPages()).toBe(4);
    }, WAIT);
    expect(
      service.requests.map((request) => new URL(request.url).searchParams.get('afterSeq')),
    ).toContain('150');

    view.unmount();
    expect(loadedPages()).toBe(1);
  });
});
