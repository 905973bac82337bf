import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { VirtuosoMockContext } from 'react-virtuoso';
import { afterEach, expect, it, vi } from 'vitest';
import { message } from '../../service/cache-sync/fixtures.test-support';
import { installFakeService, pending } from '../../service/fake-service.test-support';
import { queryKeys } from '../../service/query-keys';
import { resetWorkspace, signIn } from '../../app/desktop/desktop.test-support';
import type { ThreadPages } from './thread-query';

// Every render of a reply's message, by message id.
const rendered = vi.hoisted(() => [] as string[]);
vi.mock('../message-item', () => ({
  MessageItem: ({ message: shown }: { message: { id: string } }) => {
    rendered.push(shown.id);
    return <article data-message-id={shown.id} />;
  },
}));

const { ThreadPane } = await import('./thread-pane');

const ROW_HEIGHT = 60;
const ROOT = message({ id: 'root', seq: '1', conversationId: 'c1' });

afterEach(() => {
  cleanup();
});

it('draws no reply again when the thread scrolls by a row', async () => {
  installFakeService(() => pending());
  signIn();
  resetWorkspace();
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false, staleTime: Infinity } },
  });
  const items = Array.from({ length: 50 }, (_, index) =>
    message({ id: `r${String(index + 2)}`, seq: String(index + 2), conversationId: 'c1' }),
  );
  client.setQueryData<ThreadPages>(queryKeys.thread.of('root'), {
    pages: [{ items, hasMore: false, nextBeforeSeq: null, latestSeq: '51', root: ROOT }],
    pageParams: [null],
  });
  const view = render(
    <QueryClientProvider client={client}>
      <VirtuosoMockContext.Provider value={{ viewportHeight: 600, itemHeight: ROW_HEIGHT }}>
        <ThreadPane root={ROOT} onClose={() => undefined} />
      </VirtuosoMockContext.Provider>
    </QueryClientProvider>,
  );
  const scroller = await waitFor(
    () => {
      const found = view.container.querySelector('.conversation-thread-virtuoso');
      if (found?.querySelector('[data-message-id="r2"]') == null) throw new Error('no rows yet');
      return found;
    },
    { timeout: 10_000 },
  );
  const before = new Set(rendered);
  rendered.length = 0;

  // jsdom scrolls nothing: the list is told where it is.
  Object.defineProperty(scroller, 'scrollTop', { configurable: true, value: ROW_HEIGHT });
  act(() => {
    scroller.dispatchEvent(new Event('scroll'));
  });

  await waitFor(() => {
    expect(rendered.length).toBeGreaterThan(0);
  });
  expect(rendered.filter((id) => before.has(id))).toEqual([]);
});
