import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from '../service/fake-service.test-support';
import { conversation as groupConversation } from '../service/cache-sync/fixtures.test-support';
import { createQueryClient } from '../service/query-client';
import { userSummaryJson } from '../service/types/fixtures.test-support';
import { installDialogSupport, stubResizeObserver } from '../kit/dialog.test-support';
import { workspaceStore } from '../kit/workspace-store';
import { CommandHost } from './command-host';
import { PALETTE_TEXTS } from './command-palette';
import { SHORTCUTS_TEXTS } from './keyboard-shortcuts-dialog';

function conversation(id: string, title: string, type = 'GROUP') {
  return { ...groupConversation({ id }), title, type };
}

function person(id: string, displayName: string, username: string | null) {
  return { ...userSummaryJson(), id, displayName, username };
}

let service: FakeService | undefined;

beforeAll(() => {
  installDialogSupport();
  Object.defineProperty(Element.prototype, 'scrollIntoView', {
    value: vi.fn(),
    configurable: true,
  });
});

beforeEach(() => {
  // cmdk measures its list; jsdom has no observer. Stubbed globals go after every case.
  stubResizeObserver();
  workspaceStore.getState().resetAccountState();
});

afterEach(() => {
  cleanup();
  service = undefined;
});

type Route = (request: SentRequest) => FakeReply | Promise<FakeReply>;

function showPalette(route: Route) {
  service = installFakeService(route);
  render(
    <QueryClientProvider client={createQueryClient()}>
      <CommandHost />
    </QueryClientProvider>,
  );
  workspaceStore.getState().setCommandOpen(true);
}

const conversationsOf = (items: unknown[], hasMore = false) =>
  envelope({ items, nextCursor: hasMore ? 'more' : null, hasMore });

const searches = (path: string) =>
  service?.requests.filter((request) => request.path.startsWith(path)).map((r) => r.path) ?? [];

function route(conversations: unknown[], people: unknown[], dm?: () => Promise<FakeReply>): Route {
  return (request) => {
    if (request.path.startsWith('/users/search'))
      return envelope({ items: people, nextCursor: null, hasMore: false });
    if (request.path.startsWith('/chat/conversations/dm') && dm) return dm();
    return conversationsOf(conversations);
  };
}

// Generous waits: a loaded machine may take seconds to draw a page part.
configure({ asyncUtilTimeout: 10_000 });

describe('CommandPalette', { timeout: 60_000 }, () => {
  it('"arx" leaves only "Arxiv" and sends one search of each kind', async () => {
    showPalette(
      route([conversation('c-arxiv', 'Arxiv loyihasi')], [person('u-1', 'Arslon', 'arslon')]),
    );
    const input = await screen.findByPlaceholderText(PALETTE_TEXTS.placeholder);
    // Typed without a pause between keys: on a loaded machine a pause could outlast the settle.
    await userEvent.type(input, 'arx', { delay: null });
    const actions = await screen.findByRole('group', { name: PALETTE_TEXTS.actions });
    expect(
      within(actions)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Arxiv']);
    await screen.findByText('Arslon');
    expect(screen.getByText('Arxiv loyihasi')).toBeTruthy();
    // The shared list of the empty text, then the one search: none for "a" or "ar".
    expect(searches('/chat/conversations')).toEqual([
      '/chat/conversations?filter=all&limit=40',
      '/chat/conversations?filter=all&limit=40&q=arx',
    ]);
    expect(searches('/users/search')).toEqual(['/users/search?q=arx&limit=20']);
  });

  it('"a" searches conversations but no people', async () => {
    showPalette(route([conversation('c-1', 'Oila')], [person('u-1', 'Aziz', 'aziz')]));
    const input = await screen.findByPlaceholderText(PALETTE_TEXTS.placeholder);
    await userEvent.type(input, 'a');
    // The first read is the shared list of the empty text; the search for "a" comes after.
    const searchedFor = (text: string) =>
      searches('/chat/conversations').filter((path) => path.endsWith(`&q=${text}`));
    await waitFor(() => {
      expect(searchedFor('a').length).toBeGreaterThanOrEqual(1);
    });
    await screen.findByText('Oila');
    expect(searches('/users/search')).toEqual([]);
    expect(screen.queryByRole('group', { name: PALETTE_TEXTS.people })).toBeNull();
    // A later search, after a quiet moment of its own: "a" searched again would be in by then.
    await userEvent.type(input, 'i');
    await waitFor(() => {
      expect(searchedFor('ai').length).toBeGreaterThanOrEqual(1);
    });
    expect(searchedFor('a')).toHaveLength(1);
  });

  it('names each conversation kind, Saved messages as personal rather than a group', async () => {
    const kinds = [
      ['c-dm', 'DM', 'Shaxsiy'],
      ['c-saved', 'SAVED', 'Shaxsiy'],
      ['c-channel', 'CHANNEL', 'Kanal'],
      ['c-group', 'GROUP', 'Guruh'],
    ] as const;
    showPalette(
      route(
        kinds.map(([id, type]) => conversation(id, id, type)),
        [],
      ),
    );
    await screen.findByText('Saqlangan xabarlar');
    const group = screen.getByRole('group', { name: PALETTE_TEXTS.conversations });
    expect(
      within(group)
        .getAllByRole('option')
        .map((option) => option.querySelector('small')?.textContent),
    ).toEqual(kinds.map(([, , kind]) => kind));
  });

  it('lists twelve of thirteen conversations and then all results in the chat list', async () => {
    const many = Array.from({ length: 13 }, (_, i) =>
      conversation(`c-${String(i)}`, `Guruh ${String(i + 1)}`),
    );
    showPalette(route(many, []));
    await screen.findByText('Guruh 1');
    const group = screen.getByRole('group', { name: PALETTE_TEXTS.conversations });
    expect(within(group).getAllByRole('option')).toHaveLength(12);
    await userEvent.click(screen.getByRole('option', { name: PALETTE_TEXTS.allResults }));
    expect(workspaceStore.getState()).toMatchObject({
      commandOpen: false,
      rail: 'messages',
      filter: 'all',
      inboxOpen: true,
      search: '',
    });
  });

  it('opens the direct conversation of a chosen person', async () => {
    showPalette(
      route([], [person('u-dilnoza', 'Dilnoza Yusupova', 'dilnoza')], () =>
        Promise.resolve(envelope(conversation('c-dilnoza', '', 'DM'))),
      ),
    );
    await userEvent.type(await screen.findByPlaceholderText(PALETTE_TEXTS.placeholder), 'dil');
    await userEvent.click(await screen.findByRole('option', { name: /Dilnoza Yusupova/ }));
    await waitFor(() => {
      expect(workspaceStore.getState()).toMatchObject({
        commandOpen: false,
        conversationId: 'c-dilnoza',
        rail: 'messages',
      });
    });
    const posted = service?.requests.find((request) => request.method === 'POST');
    expect(service?.bodyOf(posted)).toEqual({ userId: 'u-dilnoza' });
  });

  it('opens nothing when the palette was closed and opened again before the answer', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    showPalette(
      route(
        [],
        [person('u-dilnoza', 'Dilnoza Yusupova', null)],
        () =>
          new Promise<FakeReply>((resolve) => {
            answer = resolve;
          }),
      ),
    );
    await userEvent.type(await screen.findByPlaceholderText(PALETTE_TEXTS.placeholder), 'dil');
    expect(await screen.findByText(PALETTE_TEXTS.directConversation)).toBeTruthy();
    await userEvent.click(await screen.findByRole('option', { name: /Dilnoza Yusupova/ }));
    expect(await screen.findByText(PALETTE_TEXTS.opening)).toBeTruthy();
    act(() => {
      workspaceStore.getState().setCommandOpen(false);
      workspaceStore.getState().setCommandOpen(true);
    });
    const input = await screen.findByPlaceholderText(PALETTE_TEXTS.placeholder);
    expect(input).toHaveValue('');
    answer(envelope(conversation('c-dilnoza', '', 'DM')));
    await waitFor(() => {
      expect(service?.requests.filter((r) => r.method === 'POST').length).toBeGreaterThanOrEqual(1);
    });
    await new Promise((settle) => setTimeout(settle, 0));
    expect(workspaceStore.getState().conversationId).toBeNull();
    expect(workspaceStore.getState().commandOpen).toBe(true);
    // The answer was handled: a second start would have been sent by then.
    expect(service?.requests.filter((r) => r.method === 'POST')).toHaveLength(1);
  });

  it.each([
    ['/chat/conversations', PALETTE_TEXTS.conversationsFailed],
    ['/users/search', PALETTE_TEXTS.peopleFailed],
  ])('a failed %s shows its alert with a retry', async (failing, text) => {
    showPalette((request) =>
      request.path.startsWith(failing)
        ? json(404, { message: 'Topilmadi' })
        : request.path.startsWith('/users')
          ? envelope({ items: [], nextCursor: null, hasMore: false })
          : conversationsOf([]),
    );
    await userEvent.type(await screen.findByPlaceholderText(PALETTE_TEXTS.placeholder), 'zzz');
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent(text);
    expect(within(alert).getByRole('button', { name: PALETTE_TEXTS.retry })).toBeTruthy();
  });

  it('runs a quick action and opens the shortcuts dialog from it', async () => {
    showPalette(route([], []));
    await userEvent.click(await screen.findByRole('option', { name: /Klaviatura yorliqlari/ }));
    const dialog = await screen.findByRole('dialog', { name: SHORTCUTS_TEXTS.title });
    expect(
      within(dialog)
        .getAllByRole('heading', { level: 3 })
        .map((h) => h.textContent),
    ).toEqual(['Umumiy', 'Suhbatlar', 'Xabar yozish']);
    expect(workspaceStore.getState().commandOpen).toBe(false);
  });
});
