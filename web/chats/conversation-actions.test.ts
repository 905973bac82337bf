// @vitest-environment node
import { QueryClient, type InfiniteData } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as endpoints from '../service/endpoints';
import { queryKeys } from '../service/query-keys';
import { sessionStore } from '../service/session-store';
import {
  BootstrapSchema,
  type Conversation,
  type ConversationFilter,
  type Page,
} from '../service/types';
import { bootstrapJson } from '../service/types/fixtures.test-support';
import { workspaceStore } from '../kit/workspace-store';
import {
  runConversationAction,
  SESSION_CLOSED_TEXT,
  type ConversationAction,
} from './conversation-actions';
import { chat, user, VIEWER } from './fixtures.test-support';

vi.mock('../service/endpoints', async (original) => {
  const actual = await original<typeof import('../service/endpoints')>();
  const stub = () => vi.fn();
  return {
    ...actual,
    setConversationPinned: stub(),
    setConversationArchived: stub(),
    setConversationMuted: stub(),
    acceptConversation: stub(),
    declineConversation: stub(),
    leaveConversation: stub(),
    assignConversation: stub(),
    setConversationStatus: stub(),
    deleteConversation: stub(),
  };
});

const mocked = vi.mocked(endpoints);

function pages(...items: Conversation[]): InfiniteData<Page<Conversation>> {
  return { pages: [{ items, nextCursor: null, hasMore: false }], pageParams: [null] };
}

function listIds(client: QueryClient, key: readonly unknown[]): string[] | undefined {
  return client
    .getQueryData<InfiniteData<Page<Conversation>>>(key)
    ?.pages.flatMap((page) => page.items.map((item) => item.id));
}

let client: QueryClient;

function signIn(unreadMessages = 0): void {
  const bootstrap = BootstrapSchema.parse({
    ...bootstrapJson(),
    unread: { conversations: 1, messages: unreadMessages, mentions: 0, requests: 0 },
  });
  sessionStore.getState().setSignedIn(bootstrap);
}

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  signIn();
  workspaceStore.getState().selectConversation(null);
});

afterEach(() => {
  vi.clearAllMocks();
  client.clear();
});

describe('the request of each action', () => {
  // Whether a mute until a later time still holds depends on the hour.
  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse('2026-12-17T12:00:00Z'), toFake: ['Date'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const viewerAssigned = chat({ assignedTo: user(VIEWER), status: 'PENDING' });
  const otherAssigned = chat({ assignedTo: user('u9'), status: 'RESOLVED' });
  it.each<[string, Conversation, ConversationAction, () => unknown, unknown[]]>([
    ['pin when not pinned', chat(), 'pin', () => mocked.setConversationPinned, ['c1', true]],
    [
      'unpin',
      chat({ viewer: { isPinned: true } }),
      'pin',
      () => mocked.setConversationPinned,
      ['c1', false],
    ],
    ['archive', chat(), 'archive', () => mocked.setConversationArchived, ['c1', true]],
    [
      'unarchive',
      chat({ viewer: { isArchived: true } }),
      'archive',
      () => mocked.setConversationArchived,
      ['c1', false],
    ],
    ['mute sends NONE', chat(), 'mute', () => mocked.setConversationMuted, ['c1', true]],
    [
      'mute of a muted one sends ALL',
      chat({ viewer: { notifyLevel: 'NONE' } }),
      'mute',
      () => mocked.setConversationMuted,
      ['c1', false],
    ],
    [
      'mute of one muted until later sends ALL',
      chat({ viewer: { mutedUntil: '2026-12-17T13:00:00Z' } }),
      'mute',
      () => mocked.setConversationMuted,
      ['c1', false],
    ],
    [
      'mute of one whose mute has run out sends NONE',
      chat({ viewer: { mutedUntil: '2026-12-17T11:00:00Z' } }),
      'mute',
      () => mocked.setConversationMuted,
      ['c1', true],
    ],
    [
      'mute at mentions only sends NONE',
      chat({ viewer: { notifyLevel: 'MENTIONS' } }),
      'mute',
      () => mocked.setConversationMuted,
      ['c1', true],
    ],
    ['accept', chat(), 'accept', () => mocked.acceptConversation, ['c1']],
    ['decline', chat(), 'decline', () => mocked.declineConversation, ['c1']],
    ['leave', chat(), 'leave', () => mocked.leaveConversation, ['c1']],
    [
      'assign to the viewer',
      otherAssigned,
      'assign',
      () => mocked.assignConversation,
      ['c1', VIEWER],
    ],
    [
      "release the viewer's own",
      viewerAssigned,
      'assign',
      () => mocked.assignConversation,
      ['c1', null],
    ],
    [
      'resolve a pending one',
      viewerAssigned,
      'status',
      () => mocked.setConversationStatus,
      ['c1', 'RESOLVED'],
    ],
    [
      'reopen a resolved one',
      otherAssigned,
      'status',
      () => mocked.setConversationStatus,
      ['c1', 'OPEN'],
    ],
    ['clear', chat(), 'clear', () => mocked.deleteConversation, ['c1']],
  ])('%s', async (_case, conversation, action, endpoint, args) => {
    const fn = endpoint() as ReturnType<typeof vi.fn>;
    fn.mockResolvedValue(conversation);
    await runConversationAction(client, conversation, action, VIEWER);
    expect(fn).toHaveBeenCalledTimes(1);
    expect(fn).toHaveBeenCalledWith(...args);
  });

  it('fails without a request once the account changed', async () => {
    await expect(runConversationAction(client, chat(), 'pin', 'someone-else')).rejects.toThrow(
      SESSION_CLOSED_TEXT,
    );
    expect(mocked.setConversationPinned).not.toHaveBeenCalled();
  });
});

describe('list membership after an action', () => {
  const FILTERS: ConversationFilter[] = ['all', 'unread', 'dm', 'archived', 'requests'];
  const SEARCH_KEY = queryKeys.conversations.search('all', 'ali');

  function seed(conversation: Conversation): void {
    for (const filter of FILTERS) {
      client.setQueryData(
        queryKeys.conversations.list(filter),
        pages(conversation, chat({ id: 'other' })),
      );
    }
    client.setQueryData(SEARCH_KEY, pages(conversation));
    client.setQueryData(queryKeys.conversations.discover, pages(conversation));
  }

  function membership(): Record<string, boolean> {
    const holds = (key: readonly unknown[]) => listIds(client, key)?.includes('c1') ?? false;
    return {
      ...Object.fromEntries(
        FILTERS.map((filter) => [filter, holds(queryKeys.conversations.list(filter))]),
      ),
      search: holds(SEARCH_KEY),
      discover: holds(queryKeys.conversations.discover),
    };
  }

  const dm = chat({ type: 'DM', counterpart: user('u2', 'Dilnoza'), title: null });
  const saved = chat({ type: 'SAVED', title: null });
  const request = chat({ viewer: { isRequest: true } });
  const archived = chat({ viewer: { isArchived: true } });

  it.each<[string, Conversation, ConversationAction, Conversation | null, Record<string, boolean>]>(
    [
      [
        'archiving leaves only the archive',
        chat(),
        'archive',
        chat({ viewer: { isArchived: true } }),
        {
          all: false,
          unread: false,
          dm: false,
          archived: true,
          requests: false,
          search: false,
          discover: true,
        },
      ],
      [
        'un-archiving leaves the archive',
        archived,
        'archive',
        chat(),
        {
          all: true,
          unread: true,
          dm: true,
          archived: false,
          requests: false,
          search: true,
          discover: true,
        },
      ],
      [
        'accepting leaves the requests',
        request,
        'accept',
        chat(),
        {
          all: true,
          unread: true,
          dm: true,
          archived: false,
          requests: false,
          search: true,
          discover: true,
        },
      ],
      [
        'pinning a read one leaves the unread list',
        chat({ viewer: { unreadCount: 0 } }),
        'pin',
        chat({ viewer: { unreadCount: 0, isPinned: true } }),
        {
          all: true,
          unread: false,
          dm: true,
          archived: false,
          requests: false,
          search: true,
          discover: true,
        },
      ],
      [
        'leaving removes it everywhere',
        chat(),
        'leave',
        null,
        {
          all: false,
          unread: false,
          dm: false,
          archived: false,
          requests: false,
          search: false,
          discover: true,
        },
      ],
      [
        'declining removes it everywhere',
        request,
        'decline',
        null,
        {
          all: false,
          unread: false,
          dm: false,
          archived: false,
          requests: false,
          search: false,
          discover: true,
        },
      ],
      [
        'clearing a DM removes it everywhere',
        dm,
        'clear',
        null,
        {
          all: false,
          unread: false,
          dm: false,
          archived: false,
          requests: false,
          search: false,
          discover: true,
        },
      ],
      [
        'clearing saved messages keeps it, but not as unread',
        saved,
        'clear',
        null,
        {
          all: true,
          unread: false,
          dm: true,
          archived: false,
          requests: false,
          search: true,
          discover: true,
        },
      ],
    ],
  )('%s', async (_case, conversation, action, answer, expected) => {
    seed(conversation);
    const fn = {
      archive: mocked.setConversationArchived,
      accept: mocked.acceptConversation,
      pin: mocked.setConversationPinned,
      leave: mocked.leaveConversation,
      decline: mocked.declineConversation,
      clear: mocked.deleteConversation,
    }[action as 'archive'];
    fn.mockResolvedValue((answer ?? { done: true }) as Conversation);
    await runConversationAction(client, conversation, action, VIEWER);
    // Nothing observes these lists, so the invalidation at the end refills none of them.
    expect(membership()).toEqual(expected);
  });

  it('replaces the entry with the answer', async () => {
    seed(chat());
    mocked.setConversationMuted.mockResolvedValue(chat({ viewer: { notifyLevel: 'NONE' } }));
    await runConversationAction(client, chat(), 'mute', VIEWER);
    const all = client.getQueryData<InfiniteData<Page<Conversation>>>(
      queryKeys.conversations.list('all'),
    );
    expect(all?.pages[0]?.items[0]?.viewer.notifyLevel).toBe('NONE');
    expect(
      client.getQueryData<Conversation>(queryKeys.conversation.detail('c1'))?.viewer.notifyLevel,
    ).toBe('NONE');
  });
});

describe('clearing', () => {
  it('forgets messages, pins and media, lowers the unread totals and deselects', async () => {
    signIn(5);
    const dm = chat({ type: 'DM', counterpart: user('u2'), viewer: { unreadCount: 3 } });
    client.setQueryData(queryKeys.conversation.detail('c1'), dm);
    client.setQueryData(queryKeys.messages.of('c1'), { pages: [] });
    client.setQueryData(queryKeys.pins.of('c1'), []);
    client.setQueryData(queryKeys.conversationMedia.of('c1'), { pages: [] });
    client.setQueryData(queryKeys.messages.of('c2'), { pages: [] });
    workspaceStore.getState().selectConversation('c1');
    const departed = vi.fn();
    mocked.deleteConversation.mockResolvedValue({ deleted: true });

    await runConversationAction(client, dm, 'clear', VIEWER, departed);

    expect(client.getQueryData(queryKeys.messages.of('c1'))).toBeUndefined();
    expect(client.getQueryData(queryKeys.pins.of('c1'))).toBeUndefined();
    expect(client.getQueryData(queryKeys.conversationMedia.of('c1'))).toBeUndefined();
    expect(client.getQueryData(queryKeys.messages.of('c2'))).toBeDefined();
    const detail = client.getQueryData<Conversation>(queryKeys.conversation.detail('c1'));
    expect(detail?.lastMessage).toBeNull();
    expect(detail?.viewer).toMatchObject({ unreadCount: 0, lastReadSeq: '10' });
    expect(sessionStore.getState().bootstrap?.unread.messages).toBe(2);
    expect(workspaceStore.getState().conversationId).toBeNull();
    expect(departed).toHaveBeenCalledTimes(1);
  });

  it('keeps the selection when another conversation is shown', async () => {
    workspaceStore.getState().selectConversation('c2');
    mocked.leaveConversation.mockResolvedValue({ left: true });
    const departed = vi.fn();
    await runConversationAction(client, chat(), 'leave', VIEWER, departed);
    expect(workspaceStore.getState().conversationId).toBe('c2');
    expect(departed).not.toHaveBeenCalled();
  });

  it('changes no cache when the account signed out during the request', async () => {
    client.setQueryData(queryKeys.conversations.list('all'), pages(chat()));
    mocked.leaveConversation.mockImplementation(() => {
      sessionStore.getState().setSignedOut();
      return Promise.resolve({ left: true });
    });
    await runConversationAction(client, chat(), 'leave', VIEWER);
    expect(listIds(client, queryKeys.conversations.list('all'))).toEqual(['c1']);
  });
});
