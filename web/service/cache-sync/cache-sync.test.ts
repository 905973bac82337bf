// @vitest-environment node
import { QueryClient, type QueryKey } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MessageNewPayload } from '../realtime/payloads';
import { queryKeys } from '../query-keys';
import { sessionStore } from '../session-store';
import { BootstrapSchema, type Conversation } from '../types';
import { bootstrapJson } from '../types/fixtures.test-support';
import {
  applyEventUpdates,
  CHAT_REALTIME_EVENTS,
  CONNECT_KEYS,
  createCacheSync,
} from './cache-sync';
import { conversation, conversationPages, messageNew, VIEWER_ID } from './fixtures.test-support';

const MESSAGE_KEYS = [
  ['conversations'],
  ['group-call'],
  ['messages'],
  ['thread'],
  ['pins'],
  ['message-context'],
  ['message-search'],
];
const CHANGED_MESSAGE_KEYS = [...MESSAGE_KEYS, ['conversation-media']];

let client: QueryClient;
let invalidated: QueryKey[];
let refreshes: number;
let announced: MessageNewPayload[];

function run(event: string, payload: unknown, viewerId: string | null = VIEWER_ID): void {
  applyEventUpdates(client, event, payload, {
    viewerId,
    requestUnreadRefresh: () => {
      refreshes += 1;
    },
    announce: (message) => {
      announced.push(message);
    },
  });
}

beforeEach(() => {
  client = new QueryClient();
  invalidated = [];
  refreshes = 0;
  announced = [];
  vi.spyOn(client, 'invalidateQueries').mockImplementation((filters) => {
    invalidated.push(filters?.queryKey ?? []);
    return Promise.resolve();
  });
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('event updates', () => {
  const validRead = { conversationId: 'c1', userId: 'u2', lastReadSeq: '9' };
  it.each([
    ['notification.new', {}, [['activity']], 0],
    ['group-call.participants', {}, [['group-call']], 0],
    ['group-call.ended', null, [['group-call']], 0],
    ['group-call.renamed', null, [['group-call']], 0],
    ['message.new', { broken: true }, CHANGED_MESSAGE_KEYS, 1],
    // The files and the unread counters may hold a deleted or edited message.
    ['message.edit', {}, CHANGED_MESSAGE_KEYS, 1],
    ['message.delete', {}, CHANGED_MESSAGE_KEYS, 1],
    ['reaction.change', {}, MESSAGE_KEYS, 0],
    ['conversation.upsert', {}, [['conversations'], ['group-call']], 0],
    ['member.change', {}, [['conversations'], ['group-call'], ['conversation']], 0],
    ['presence.change', {}, [['conversations'], ['group-call'], ['presence']], 0],
    [
      'read.change',
      validRead,
      [['conversation', 'c1', 'members'], ['conversations'], ['group-call']],
      0,
    ],
    [
      'read.change',
      { ...validRead, userId: VIEWER_ID },
      [['activity'], ['conversation', 'c1', 'members'], ['conversations'], ['group-call']],
      1,
    ],
    ['read.change', { ...validRead, lastReadSeq: 'nine' }, [['conversations'], ['group-call']], 0],
    ['typing', {}, [], 0],
    ['call.incoming', {}, [], 0],
    ['stand-in.unknown', {}, [], 0],
  ])(
    '%s %j invalidates %j in order and asks for %d unread refreshes',
    (event, payload, keys, asks) => {
      run(event, payload);

      expect(invalidated).toEqual(keys);
      expect(refreshes).toBe(asks);
    },
  );

  it('announces a valid new message after invalidating its own conversation, whoever sent it (the announcement decides)', () => {
    const payload = messageNew();
    run('message.new', payload);

    expect(invalidated).toEqual([
      ['conversations'],
      ['group-call', 'c1'],
      ['messages', 'c1'],
      ['pins', 'c1'],
      ['message-context'],
      ['message-search', 'c1'],
      ['conversation-media', 'c1'],
    ]);
    expect(refreshes).toBe(1);
    expect(announced).toEqual([payload]);
  });

  it('invalidates the thread of a reply', () => {
    run('message.new', messageNew({ threadRootId: 'm1' }));
    expect(invalidated).toContainEqual(['thread', 'm1']);
  });

  it('announces nothing for a message whose payload names another conversation', () => {
    run('message.new', { ...messageNew(), conversationId: 'c9' });
    expect(announced).toEqual([]);
  });

  it("writes the viewer's read change into the cache before the invalidations", () => {
    client.setQueryData(
      queryKeys.conversations.list('unread'),
      conversationPages([conversation()]),
    );

    run('read.change', { conversationId: 'c1', userId: VIEWER_ID, lastReadSeq: '10' });

    const list = client.getQueryData<{ pages: { items: Conversation[] }[] }>(
      queryKeys.conversations.list('unread'),
    );
    expect(list?.pages[0]?.items).toEqual([]);
  });
});

describe('createCacheSync', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  function fakeRefresh() {
    const refresh = { requests: 0, cancelled: false };
    return {
      refresh,
      unreadRefresh: {
        request: () => {
          refresh.requests += 1;
        },
        cancel: () => {
          refresh.cancelled = true;
        },
      },
    };
  }

  it('invalidates every key in order at each connection, then asks for the unread counters', () => {
    const { refresh, unreadRefresh } = fakeRefresh();
    const sync = createCacheSync(client, { announce: vi.fn(), unreadRefresh });

    sync.connected();

    expect(invalidated).toEqual(CONNECT_KEYS);
    expect(CONNECT_KEYS).toEqual([
      ['conversations'],
      ['group-call'],
      ['messages'],
      ['thread'],
      ['pins'],
      ['message-context'],
      ['message-search'],
      ['conversation-media'],
      ['activity'],
      ['conversation'],
      ['presence'],
      ['calls'],
    ]);
    expect(refresh.requests).toBe(1);
  });

  it('reads again after a connection everything a live event keeps fresh', () => {
    const message = messageNew({ threadRootId: 'm1' });
    const read = { conversationId: 'c1', userId: VIEWER_ID, lastReadSeq: '10' };
    const events: [string, unknown][] = [
      ...CHAT_REALTIME_EVENTS.map((event): [string, unknown] => [event, {}]),
      ['message.new', message],
      ['read.change', read],
      ['notification.new', {}],
      ['group-call.participants', {}],
    ];
    for (const [event, payload] of events) run(event, payload);

    const missed = invalidated.filter(
      (key) => !CONNECT_KEYS.some((prefix) => prefix.every((part, at) => key[at] === part)),
    );
    expect(missed).toEqual([]);
  });

  it('asks for the unread counters when the window gains focus, and cancels them at close', () => {
    const { refresh, unreadRefresh } = fakeRefresh();
    const sync = createCacheSync(client, { announce: vi.fn(), unreadRefresh });

    sync.focused();
    sync.close();

    expect(refresh).toEqual({ requests: 1, cancelled: true });
  });

  it("announces with the signed-in viewer's id", () => {
    const announce = vi.fn();
    const sync = createCacheSync(client, { announce, unreadRefresh: fakeRefresh().unreadRefresh });
    const payload = messageNew();

    sync.event('message.new', payload);

    expect(announce).toHaveBeenCalledWith(payload, VIEWER_ID);
  });
});
