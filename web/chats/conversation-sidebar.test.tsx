import { FluentProvider } from '@fluentui/react-components';
import { QueryClientProvider, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { VirtuosoMockContext } from 'react-virtuoso';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type SentRequest,
} from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import { queryKeys } from '../service/query-keys';
import type { Conversation, Page } from '../service/types';
import { resetWorkspace, signIn } from '../app/desktop/desktop.test-support';
import { LIGHT_THEME } from '../app/root/themes';
import { workspaceStore } from '../kit/workspace-store';
import { ConversationSidebar } from './conversation-sidebar';
import { SIDEBAR_TEXTS } from './sidebar-texts';
import { chat } from './fixtures.test-support';

const WAIT = { timeout: 10_000 } as const;

function page(items: readonly Conversation[], hasMore = false): FakeReply {
  return envelope({ items, nextCursor: hasMore ? 'k2' : null, hasMore });
}

function listRequests(requests: readonly SentRequest[]): SentRequest[] {
  return requests.filter((request) => request.path.startsWith('/chat/conversations?'));
}

function filterOf(request: SentRequest): string | null {
  return new URL(request.url).searchParams.get('filter');
}

/**
 * The sidebar with room for its rows (jsdom measures nothing, so the list is told its sizes);
 * answers its query cache.
 */
function renderSidebar(): QueryClient {
  const client = createQueryClient();
  render(
    <QueryClientProvider client={client}>
      <FluentProvider theme={LIGHT_THEME}>
        <VirtuosoMockContext.Provider value={{ viewportHeight: 800, itemHeight: 60 }}>
          <ConversationSidebar />
        </VirtuosoMockContext.Provider>
      </FluentProvider>
    </QueryClientProvider>,
  );
  return client;
}

function row(title: string): HTMLElement {
  return screen.getByRole('button', { name: new RegExp(title) });
}

const OILA = chat({ id: 'c-oila', title: 'Oila' });
const ISH = chat({ id: 'c-ish', title: 'Ish guruhi', viewer: { unreadCount: 0 } });
const PINNED = chat({ id: 'c-pinned', title: 'Qadalgan guruh', viewer: { isPinned: true } });

beforeEach(() => {
  signIn();
  resetWorkspace();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('ConversationSidebar', { timeout: 30_000 }, () => {
  it.each([
    {
      state: 'a failed first load',
      replies: [json(403, { message: "Ruxsat yo'q" })],
      alert: SIDEBAR_TEXTS.loadFailed,
      button: SIDEBAR_TEXTS.reload,
      rowsKept: false,
    },
    {
      state: 'a failed further page',
      replies: [page([OILA], true), json(403, { message: "Ruxsat yo'q" })],
      alert: SIDEBAR_TEXTS.pageFailed,
      button: SIDEBAR_TEXTS.reloadRest,
      rowsKept: true,
    },
  ])(
    'shows $state with a retry that asks again and moves focus to the list',
    async ({ replies, alert, button, rowsKept }) => {
      const user = userEvent.setup();
      const queue = [...replies];
      const service = installFakeService(() => queue.shift() ?? page([OILA, ISH]));
      renderSidebar();
      const shown = await screen.findByRole('alert', {}, WAIT);
      expect(shown).toHaveTextContent(alert);
      if (rowsKept) expect(row('Oila')).toBeInTheDocument();
      const before = listRequests(service.requests).length;
      await user.click(within(shown).getByRole('button', { name: button }));
      expect(screen.getByRole('region', { name: SIDEBAR_TEXTS.listRegion })).toHaveFocus();
      await waitFor(() => {
        expect(listRequests(service.requests).length).toBe(before + 1);
      }, WAIT);
      expect(await screen.findByRole('button', { name: /Ish guruhi/ }, WAIT)).toBeInTheDocument();
      expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    },
  );

  it.each([
    {
      setting: 'the whole list',
      filter: 'all' as const,
      text: SIDEBAR_TEXTS.empty,
      button: SIDEBAR_TEXTS.startNew,
    },
    {
      setting: 'the unread filter',
      filter: 'unread' as const,
      text: SIDEBAR_TEXTS.allRead,
      button: SIDEBAR_TEXTS.allChats,
    },
  ])('says $setting is empty and offers the way on', async ({ filter, text, button }) => {
    const user = userEvent.setup();
    installFakeService(() => page([]));
    workspaceStore.getState().setFilter(filter);
    renderSidebar();
    expect(await screen.findByText(text, {}, WAIT)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: button }));
    if (filter === 'all') {
      expect(workspaceStore.getState().newConversationOpen).toBe(true);
    } else {
      expect(workspaceStore.getState().filter).toBe('all');
      expect(screen.getByRole('searchbox', { name: SIDEBAR_TEXTS.search })).toHaveFocus();
    }
  });

  it('says what a search did not find, and Escape in the search clears it', async () => {
    const user = userEvent.setup();
    installFakeService((request) =>
      new URL(request.url).searchParams.has('q') ? page([]) : page([OILA]),
    );
    renderSidebar();
    await screen.findByRole('button', { name: /Oila/ }, WAIT);
    const search = screen.getByRole('searchbox', { name: SIDEBAR_TEXTS.search });
    await user.type(search, 'Zafar');
    expect(
      await screen.findByText(`“Zafar”${SIDEBAR_TEXTS.notFoundSuffix}`, {}, WAIT),
    ).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(search).toHaveValue('');
    expect(await screen.findByRole('button', { name: /Oila/ }, WAIT)).toBeInTheDocument();
  });

  it('clears the search with its button and keeps the focus in the search', async () => {
    const user = userEvent.setup();
    installFakeService(() => page([OILA]));
    renderSidebar();
    const search = screen.getByRole('searchbox', { name: SIDEBAR_TEXTS.search });
    await user.type(search, 'Oi');
    await user.click(screen.getByRole('button', { name: SIDEBAR_TEXTS.clearSearch }));
    expect(search).toHaveValue('');
    expect(search).toHaveFocus();
    expect(screen.queryByRole('button', { name: SIDEBAR_TEXTS.clearSearch })).toBeNull();
  });

  it('regression: memoised rows still follow the selection and changes in the cache', async () => {
    const user = userEvent.setup();
    installFakeService(() => page([OILA, ISH]));
    const client = renderSidebar();
    await user.click(await screen.findByRole('button', { name: /Oila/ }, WAIT));
    expect(row('Oila')).toHaveAttribute('aria-current', 'page');
    await user.click(row('Ish guruhi'));
    expect(row('Ish guruhi')).toHaveAttribute('aria-current', 'page');
    expect(row('Oila')).not.toHaveAttribute('aria-current');

    // Oila is read elsewhere and the cache says so: its row shows it although rows are memoised.
    expect(row('Oila')).toHaveClass('conversation-row-unread');
    const read = chat({ id: 'c-oila', title: 'Oila', viewer: { unreadCount: 0 } });
    act(() => {
      client.setQueryData<InfiniteData<Page<Conversation>>>(
        queryKeys.conversations.list('all'),
        (data) =>
          data && {
            ...data,
            pages: data.pages.map((one) => ({
              ...one,
              items: one.items.map((item) => (item.id === read.id ? read : item)),
            })),
          },
      );
    });
    await waitFor(() => {
      expect(row('Oila')).not.toHaveClass('conversation-row-unread');
    }, WAIT);
    expect(row('Ish guruhi')).toHaveAttribute('aria-current', 'page');
  });

  it('shows a cached filter again from the cache, sections and collapse included', async () => {
    const user = userEvent.setup();
    const service = installFakeService((request) =>
      filterOf(request) === 'unread' ? page([OILA]) : page([PINNED, OILA, ISH]),
    );
    renderSidebar();
    const quick = screen.getByRole('group', { name: SIDEBAR_TEXTS.quickFilters });
    const chats = await screen.findByRole('button', { name: /So'nggi/ }, WAIT);
    await user.click(chats);
    expect(chats).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByRole('button', { name: /Ish guruhi/ })).toBeNull();

    await user.click(within(quick).getByRole('button', { name: "O'qilmagan" }));
    expect(await screen.findByRole('button', { name: /Natijalar/ }, WAIT)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Qadalgan guruh/ })).toBeNull();

    const asked = listRequests(service.requests).length;
    await user.click(within(quick).getByRole('button', { name: 'Barchasi' }));
    // Back from the cache, with the section still collapsed and no new request needed to show it.
    expect(screen.getByRole('button', { name: /So'nggi/ })).toHaveAttribute(
      'aria-expanded',
      'false',
    );
    expect(row('Qadalgan guruh')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Ish guruhi/ })).toBeNull();
    await user.click(screen.getByRole('button', { name: /So'nggi/ }));
    expect(row('Ish guruhi')).toBeInTheDocument();
    expect(listRequests(service.requests).length).toBeGreaterThanOrEqual(asked);
  });

  it('drops the pages far below the rows in view and loads them again on the way down', async () => {
    const user = userEvent.setup();
    const PAGE = 40;
    const all = Array.from({ length: 6 * PAGE }, (_, index) =>
      chat({ id: `c${String(index)}`, title: `Guruh ${String(index)}` }),
    );
    const pageFrom = (cursor: number): Page<Conversation> => ({
      items: all.slice(cursor, cursor + PAGE),
      nextCursor: cursor + PAGE < all.length ? String(cursor + PAGE) : null,
      hasMore: cursor + PAGE < all.length,
    });
    const service = installFakeService((request) =>
      envelope(pageFrom(Number(new URL(request.url).searchParams.get('cursor') ?? '0'))),
    );
    const client = renderSidebar();
    await screen.findByRole('button', { name: /Guruh 0/ }, WAIT);
    // Every page loaded, as scrolling to the end of the list leaves them.
    const cursors = [null, ...[1, 2, 3, 4, 5].map((page) => String(page * PAGE))];
    act(() => {
      client.setQueryData<InfiniteData<Page<Conversation>, string | null>>(
        queryKeys.conversations.list('all'),
        {
          pages: cursors.map((cursor) => pageFrom(Number(cursor ?? '0'))),
          pageParams: cursors,
        },
      );
    });
    const loadedPages = () =>
      client.getQueryData<InfiniteData<Page<Conversation>>>(queryKeys.conversations.list('all'))
        ?.pages.length;
    // jsdom scrolls nothing: the list is told where it is.
    const scroller = document.querySelector('.conversation-list-virtuoso');
    if (scroller === null) throw new Error('no list');
    const scrollTo = (top: number) => {
      Object.defineProperty(scroller, 'scrollTop', { configurable: true, value: top });
      act(() => {
        scroller.dispatchEvent(new Event('scroll'));
      });
    };
    scrollTo(200 * 60);
    await screen.findByRole('button', { name: /Guruh 200/ }, WAIT);
    expect(loadedPages()).toBe(6);

    scrollTo(0);
    await waitFor(() => {
      expect(loadedPages()).toBe(3);
    }, WAIT);
    expect(row('Guruh 0')).toBeInTheDocument();

    const before = listRequests(service.requests).length;
    await user.click(screen.getByRole('button', { name: SIDEBAR_TEXTS.moreChats }));
    await waitFor(() => {
      expect(loadedPages()).toBe(4);
    }, WAIT);
    const asked = listRequests(service.requests).slice(before);
    expect(asked.map((request) => new URL(request.url).searchParams.get('cursor'))).toEqual([
      '120',
    ]);
  });

  it('keeps the search one request per settled text while the answer is pending', async () => {
    const user = userEvent.setup();
    const service = installFakeService((request) =>
      new URL(request.url).searchParams.has('q') ? pending() : page([OILA]),
    );
    renderSidebar();
    await screen.findByRole('button', { name: /Oila/ }, WAIT);
    await user.type(screen.getByRole('searchbox', { name: SIDEBAR_TEXTS.search }), 'Oila');
    expect(await screen.findByText(SIDEBAR_TEXTS.searching, {}, WAIT)).toHaveAttribute(
      'aria-busy',
      'true',
    );
    await waitFor(() => {
      expect(
        listRequests(service.requests).filter(
          (request) => new URL(request.url).searchParams.get('q') === 'Oila',
        ),
      ).toHaveLength(1);
    }, WAIT);
  });
});
