// @vitest-environment node
import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it } from 'vitest';
import { queryKeys } from '../query-keys';
import { sessionStore } from '../session-store';
import { BootstrapSchema, type Conversation } from '../types';
import { bootstrapJson } from '../types/fixtures.test-support';
import {
  applyReadStateToCaches,
  applyViewerReadChange,
  findCachedConversation,
  seqDistance,
} from './read-state';
import { conversation, conversationPages, VIEWER_ID } from './fixtures.test-support';

let client: QueryClient;

function signInWithUnread(messages: number, mentions: number, conversations: number): void {
  const json = bootstrapJson();
  json.unread = { conversations, messages, mentions, requests: 0 };
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(json));
}

function unread() {
  return sessionStore.getState().bootstrap?.unread;
}

function listItems(key: readonly unknown[]): Conversation[] {
  const data = client.getQueryData<{ pages: { items: Conversation[] }[] }>(key);
  return data?.pages.flatMap((page) => page.items) ?? [];
}

beforeEach(() => {
  client = new QueryClient();
  signInWithUnread(5, 1, 2);
});

describe('seqDistance', () => {
  it.each([
    ['5', '3', 0],
    ['3', '5', 2],
    ['7', '7', 0],
    ['0', '18446744073709551615', Number.MAX_SAFE_INTEGER],
    ['9007199254740990', '9007199254740992', 2],
    // Malformed text counts as 0 rather than throwing inside a socket handler.
    ['x', '4', 4],
  ])('from %s to %s is %d', (from, to, expected) => {
    expect(seqDistance(from, to)).toBe(expected);
  });
});

describe('findCachedConversation', () => {
  it("prefers the conversation's own entry, then the first list holding it, else null", () => {
    expect(findCachedConversation('c1', client)).toBeNull();

    client.setQueryData(
      queryKeys.conversations.list('all'),
      conversationPages([conversation({ id: 'c2' })], [conversation({ unreadCount: 4 })]),
    );
    expect(findCachedConversation('c1', client)?.viewer.unreadCount).toBe(4);

    client.setQueryData(queryKeys.conversation.detail('c1'), conversation({ unreadCount: 9 }));
    expect(findCachedConversation('c1', client)?.viewer.unreadCount).toBe(9);
  });

  it('never takes a discovery item for a conversation', () => {
    client.setQueryData(queryKeys.conversations.discover, conversationPages([conversation()]));
    expect(findCachedConversation('c1', client)).toBeNull();
  });
});

describe('applyReadStateToCaches', () => {
  it('writes the read state into the entry and every list holding it, and lowers the counters', () => {
    const other = conversation({ id: 'c2', unreadCount: 2 });
    client.setQueryData(queryKeys.conversation.detail('c1'), conversation({ unreadCount: 3 }));
    client.setQueryData(
      queryKeys.conversations.list('all'),
      conversationPages([other, conversation()]),
    );
    client.setQueryData(
      queryKeys.conversations.search('all', 'oi'),
      conversationPages([conversation()]),
    );
    client.setQueryData(queryKeys.conversations.list('dm'), conversationPages([other]));
    const untouched = client.getQueryData(queryKeys.conversations.list('dm'));

    applyReadStateToCaches(
      'c1',
      { lastReadSeq: '10', unreadCount: 0, unreadMentionCount: 0 },
      client,
    );

    const read = { lastReadSeq: '10', unreadCount: 0, unreadMentionCount: 0 };
    expect(
      client.getQueryData<Conversation>(queryKeys.conversation.detail('c1'))?.viewer,
    ).toMatchObject(read);
    expect(
      listItems(queryKeys.conversations.list('all')).map((item) => item.viewer.unreadCount),
    ).toEqual([2, 0]);
    expect(listItems(queryKeys.conversations.search('all', 'oi'))[0]?.viewer).toMatchObject(read);
    // A list without the conversation is left as it was, object and all.
    expect(client.getQueryData(queryKeys.conversations.list('dm'))).toBe(untouched);
    expect(unread()).toEqual({ conversations: 1, messages: 2, mentions: 0, requests: 0 });
  });

  it('drops the conversation from the "unread" lists once nothing is unread, and only then', () => {
    client.setQueryData(
      queryKeys.conversations.list('unread'),
      conversationPages([conversation({ id: 'c2' }), conversation()]),
    );

    applyReadStateToCaches(
      'c1',
      { lastReadSeq: '9', unreadCount: 1, unreadMentionCount: 0 },
      client,
    );
    expect(listItems(queryKeys.conversations.list('unread')).map((item) => item.id)).toEqual([
      'c2',
      'c1',
    ]);

    applyReadStateToCaches(
      'c1',
      { lastReadSeq: '10', unreadCount: 0, unreadMentionCount: 0 },
      client,
    );
    expect(listItems(queryKeys.conversations.list('unread')).map((item) => item.id)).toEqual([
      'c2',
    ]);
  });

  it('counts the largest unread count the cache held as the previous one', () => {
    client.setQueryData(queryKeys.conversation.detail('c1'), conversation({ unreadCount: 2 }));
    client.setQueryData(
      queryKeys.conversations.list('all'),
      conversationPages([conversation({ unreadCount: 4 })]),
    );

    applyReadStateToCaches(
      'c1',
      { lastReadSeq: '10', unreadCount: 0, unreadMentionCount: 0 },
      client,
    );

    expect(unread()?.messages).toBe(1);
  });

  it('leaves the discovery list alone when the conversation is also listed there', () => {
    const discovery = conversationPages([conversation()]);
    client.setQueryData(queryKeys.conversations.discover, discovery);
    client.setQueryData(queryKeys.conversations.list('all'), conversationPages([conversation()]));

    applyReadStateToCaches(
      'c1',
      { lastReadSeq: '10', unreadCount: 0, unreadMentionCount: 0 },
      client,
    );

    expect(client.getQueryData(queryKeys.conversations.discover)).toBe(discovery);
    expect(unread()).toEqual({ conversations: 1, messages: 2, mentions: 0, requests: 0 });
  });
});

describe('applyViewerReadChange', () => {
  it('sets unread and mentions to 0 when the viewer read up to the last message', () => {
    client.setQueryData(
      queryKeys.conversations.list('unread'),
      conversationPages([conversation()]),
    );

    const changed = applyViewerReadChange(
      { conversationId: 'c1', userId: VIEWER_ID, lastReadSeq: '10' },
      VIEWER_ID,
      client,
    );

    expect(changed).toBe(true);
    expect(listItems(queryKeys.conversations.list('unread'))).toEqual([]);
    expect(unread()).toEqual({ conversations: 1, messages: 2, mentions: 0, requests: 0 });
  });

  it('keeps the cached mentions while messages remain unread', () => {
    client.setQueryData(
      queryKeys.conversation.detail('c1'),
      conversation({ unreadMentionCount: 2 }),
    );

    applyViewerReadChange(
      { conversationId: 'c1', userId: VIEWER_ID, lastReadSeq: '8' },
      VIEWER_ID,
      client,
    );

    expect(
      client.getQueryData<Conversation>(queryKeys.conversation.detail('c1'))?.viewer,
    ).toMatchObject({
      lastReadSeq: '8',
      unreadCount: 2,
      unreadMentionCount: 2,
    });
  });

  it.each([
    ['another user read it', 'u2', conversation()],
    ['the conversation is not cached', VIEWER_ID, null],
    ['the conversation has no last message', VIEWER_ID, conversation({ lastSeq: null })],
  ])('changes nothing when %s', (_case, userId, cached) => {
    if (cached !== null) client.setQueryData(queryKeys.conversation.detail('c1'), cached);

    const changed = applyViewerReadChange(
      { conversationId: 'c1', userId, lastReadSeq: '10' },
      VIEWER_ID,
      client,
    );

    expect(changed).toBe(false);
    expect(unread()).toEqual({ conversations: 2, messages: 5, mentions: 1, requests: 0 });
    if (cached !== null) {
      expect(client.getQueryData(queryKeys.conversation.detail('c1'))).toBe(cached);
    }
  });
});
