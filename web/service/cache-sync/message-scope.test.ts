import { QueryClient, type QueryKey } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { queryKeys } from '../query-keys';
import type { MessageNewPayload } from '../realtime/payloads';
import { sessionStore } from '../session-store';
import { BootstrapSchema, type Conversation, type ConversationFilter } from '../types';
import { bootstrapJson } from '../types/fixtures.test-support';
import { applyEventUpdates } from './cache-sync';
import { conversation, messageNew, VIEWER_ID } from './fixtures.test-support';

// Each cached list is fetched through a counting request; after the event every list is shown
// again the way a screen reads it (fresh entries come from the cache, stale ones are requested).

const FRESH_MS = 20_000;

const FILTERS: readonly ConversationFilter[] = [
  'all',
  'unread',
  'dm',
  'groups',
  'channels',
  'business',
  'archived',
];

const SEARCH_HOLDING = queryKeys.conversations.search('all', 'oila');
const SEARCH_OTHER = queryKeys.conversations.search('all', 'bozor');

let client: QueryClient;
let requests: string[];

function keyName(key: QueryKey): string {
  return JSON.stringify(key);
}

async function show(key: QueryKey, items: readonly Conversation[]): Promise<void> {
  await client.infiniteQuery({
    queryKey: key,
    queryFn: () => {
      requests.push(keyName(key));
      return { items, nextCursor: null, hasMore: false };
    },
    initialPageParam: null,
    getNextPageParam: () => undefined,
    staleTime: FRESH_MS,
  });
}

function withType(type: Conversation['type'], change: Partial<Conversation['viewer']> = {}) {
  const base = conversation();
  return { ...base, type, viewer: { ...base.viewer, ...change } };
}

/** Caches every list, with `held` in the lists of `holding`; counts what showing them asks after. */
async function requestsAfter(
  held: Conversation,
  holding: readonly (ConversationFilter | 'search')[],
  payload: MessageNewPayload,
): Promise<string[]> {
  const other = { ...conversation({ id: 'c2' }), title: 'Bozor' };
  const lists: [QueryKey, Conversation[]][] = [
    ...FILTERS.map((filter): [QueryKey, Conversation[]] => [
      queryKeys.conversations.list(filter),
      holding.includes(filter) ? [held, other] : [other],
    ]),
    [SEARCH_HOLDING, holding.includes('search') ? [held] : []],
    [SEARCH_OTHER, [other]],
  ];
  for (const [key, items] of lists) await show(key, items);
  // The open conversation's own entry, where the cache knows it from.
  client.setQueryData(queryKeys.conversation.detail(held.id), held);
  requests = [];

  applyEventUpdates(client, 'message.new', payload, {
    viewerId: VIEWER_ID,
    requestUnreadRefresh: () => undefined,
    announce: () => undefined,
  });

  for (const [key, items] of lists) await show(key, items);
  return requests;
}

const listed = (...filters: ConversationFilter[]) =>
  filters.map((filter) => keyName(queryKeys.conversations.list(filter)));

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  requests = [];
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
});

afterEach(() => {
  client.clear();
});

describe('requests after a new message', () => {
  const ownMessage = messageNew({
    sender: { id: VIEWER_ID, displayName: 'Men', username: 'men', avatarUrl: null },
    viewer: { isAuthor: true, canDelete: true },
  });

  it.each([
    {
      name: 'a group message from someone else: the lists it is in or rises to the top of',
      held: conversation(),
      holding: ['all', 'unread', 'groups', 'search'] as const,
      payload: messageNew(),
      fetched: [...listed('all', 'unread', 'groups'), keyName(SEARCH_HOLDING)],
    },
    {
      name: 'a group the loaded pages do not show yet: its filters, not the search',
      held: conversation(),
      holding: [] as const,
      payload: messageNew(),
      fetched: listed('all', 'unread', 'groups'),
    },
    {
      name: "the viewer's own message in a read direct conversation: not the unread list",
      held: withType('DM', { unreadCount: 0, unreadMentionCount: 0 }),
      holding: ['all', 'dm'] as const,
      payload: ownMessage,
      fetched: listed('all', 'dm'),
    },
    {
      name: 'an archived channel: only the archive',
      held: withType('CHANNEL', { isArchived: true }),
      holding: ['archived'] as const,
      payload: messageNew(),
      fetched: listed('archived'),
    },
  ])('$name', async ({ held, holding, payload, fetched }) => {
    expect(await requestsAfter(held, holding, payload)).toEqual(fetched);
  });

  it('refetches every chat list for a conversation the cache does not know', async () => {
    const fetched = await requestsAfter(conversation(), [], messageNew({ conversationId: 'c9' }));
    expect(fetched).toEqual([
      ...listed(...FILTERS),
      keyName(SEARCH_HOLDING),
      keyName(SEARCH_OTHER),
    ]);
  });

  it("keeps other conversations' messages, pins and searches fresh", () => {
    const keys = [
      queryKeys.messages.of('c1'),
      queryKeys.messages.of('c2'),
      queryKeys.pins.of('c2'),
      queryKeys.messageSearch.of('c2', 'salom', 'all'),
      queryKeys.groupCall.of('c2'),
    ];
    for (const key of keys) client.setQueryData(key, { items: [] });

    applyEventUpdates(client, 'message.new', messageNew(), {
      viewerId: VIEWER_ID,
      requestUnreadRefresh: () => undefined,
      announce: () => undefined,
    });

    expect(keys.map((key) => client.getQueryState(key)?.isInvalidated)).toEqual([
      true,
      false,
      false,
      false,
      false,
    ]);
  });
});
