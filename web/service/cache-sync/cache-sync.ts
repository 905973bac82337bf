// The main window's cache synchronisation: which query keys each real-time event makes stale,
// the read changes written straight into the cache, and the merged unread refresh. New messages
// go to the announcement the shell passes in. The socket connection runs it after every bus
// dispatch.
import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { queryKeys } from '../query-keys';
import type { ChatSync } from '../realtime/connection';
import {
  MessageNewPayloadSchema,
  ReadChangePayloadSchema,
  type MessageNewPayload,
} from '../realtime/payloads';
import { sessionStore } from '../session-store';
import { newMessageScope } from './message-scope';
import { applyViewerReadChange } from './read-state';
import { createMergedUnreadRefresh, type MergedUnreadRefresh } from './unread-refresh';

export const CHAT_REALTIME_EVENTS = [
  'message.new',
  'message.edit',
  'message.delete',
  'reaction.change',
  'read.change',
  'conversation.upsert',
  'member.change',
  'presence.change',
] as const;

/** Everything that may hold a changed message somewhere, in the order they are invalidated. */
const MESSAGE_KEYS: readonly QueryKey[] = [
  queryKeys.conversations.all,
  queryKeys.groupCall.all,
  queryKeys.messages.all,
  queryKeys.thread.all,
  queryKeys.pins.all,
  queryKeys.messageContext.all,
  queryKeys.messageSearch.all,
];

/** A message that came, went or changed its text may also change the files and the counters. */
const CHANGED_MESSAGE_KEYS: readonly QueryKey[] = [
  ...MESSAGE_KEYS,
  queryKeys.conversationMedia.all,
];

/**
 * What each live event may make stale, at its widest: the handlers below take their keys from
 * here and narrow them only by payload (one conversation, one thread), and a reconnection reads
 * all of it again.
 */
const EVENT_KEYS = {
  message: CHANGED_MESSAGE_KEYS,
  reaction: MESSAGE_KEYS,
  read: [
    queryKeys.activity.all,
    queryKeys.conversation.all,
    queryKeys.conversations.all,
    queryKeys.groupCall.all,
  ],
  conversation: [queryKeys.conversations.all, queryKeys.groupCall.all],
  member: [queryKeys.conversations.all, queryKeys.groupCall.all, queryKeys.conversation.all],
  presence: [queryKeys.conversations.all, queryKeys.groupCall.all, queryKeys.presence.all],
  notification: [queryKeys.activity.all],
  groupCall: [queryKeys.groupCall.all],
  // The call sessions' own events keep the call history fresh.
  calls: [queryKeys.calls.all],
} as const satisfies Record<string, readonly QueryKey[]>;

function uniqueKeys(keys: readonly QueryKey[]): readonly QueryKey[] {
  const seen = new Set<string>();
  return keys.filter((key) => {
    const id = JSON.stringify(key);
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

/** After a (re)connection every event in between may have been missed. */
export const CONNECT_KEYS: readonly QueryKey[] = uniqueKeys(Object.values(EVENT_KEYS).flat());

const GROUP_CALL_EVENT_PREFIX = 'group-call.';

/** What the event updates need besides the cache. */
export interface EventUpdateContext {
  /** The signed-in viewer; null skips the viewer's own steps. */
  readonly viewerId: string | null;
  readonly requestUnreadRefresh: () => void;
  readonly announce: (payload: MessageNewPayload, viewerId: string) => void;
}

function invalidate(client: QueryClient, keys: readonly QueryKey[]): void {
  for (const queryKey of keys) void client.invalidateQueries({ queryKey });
}

/** The cache updates of one service event, in the order the screens rely on. */
export function applyEventUpdates(
  client: QueryClient,
  event: string,
  payload: unknown,
  context: EventUpdateContext,
): void {
  const { viewerId } = context;
  if (event.startsWith(GROUP_CALL_EVENT_PREFIX)) {
    invalidate(client, EVENT_KEYS.groupCall);
    return;
  }
  switch (event) {
    case 'notification.new':
      invalidate(client, EVENT_KEYS.notification);
      return;
    case 'read.change': {
      const change = ReadChangePayloadSchema.safeParse(payload);
      if (change.success) {
        if (viewerId !== null && change.data.userId === viewerId) {
          applyViewerReadChange(change.data, viewerId, client);
          invalidate(client, [queryKeys.activity.all]);
          context.requestUnreadRefresh();
        }
        invalidate(client, [queryKeys.conversation.members(change.data.conversationId)]);
      }
      invalidate(client, [queryKeys.conversations.all, queryKeys.groupCall.all]);
      return;
    }
    case 'message.new': {
      const message = MessageNewPayloadSchema.safeParse(payload);
      if (!message.success) {
        // Without a conversation to go by, anything may hold it.
        invalidate(client, EVENT_KEYS.message);
        context.requestUnreadRefresh();
        return;
      }
      // Only what holds the message's conversation; the files page among them, which promises
      // to update itself when a file arrives.
      for (const filters of newMessageScope(client, message.data, viewerId)) {
        void client.invalidateQueries(filters);
      }
      context.requestUnreadRefresh();
      if (viewerId !== null) context.announce(message.data, viewerId);
      return;
    }
    case 'message.edit':
    case 'message.delete':
      // An unread message deleted, or a mention edited in or out, changes the counters too.
      invalidate(client, EVENT_KEYS.message);
      context.requestUnreadRefresh();
      return;
    case 'reaction.change':
      invalidate(client, EVENT_KEYS.reaction);
      return;
    case 'conversation.upsert':
      invalidate(client, EVENT_KEYS.conversation);
      return;
    case 'member.change':
      invalidate(client, EVENT_KEYS.member);
      return;
    case 'presence.change':
      invalidate(client, EVENT_KEYS.presence);
      return;
    default:
      return;
  }
}

export interface CacheSyncOptions {
  /** Announces a new message of someone else to the viewer. */
  readonly announce: EventUpdateContext['announce'];
  readonly unreadRefresh?: MergedUnreadRefresh;
  readonly viewerId?: () => string | null;
}

const currentViewerId = () => sessionStore.getState().viewer?.id ?? null;

/** The synchronisation of one connection of the main window. */
export function createCacheSync(client: QueryClient, options: CacheSyncOptions): ChatSync {
  const unreadRefresh = options.unreadRefresh ?? createMergedUnreadRefresh();
  const viewerId = options.viewerId ?? currentViewerId;
  const { announce } = options;
  const requestUnreadRefresh = () => {
    unreadRefresh.request();
  };

  return {
    connected() {
      invalidate(client, CONNECT_KEYS);
      requestUnreadRefresh();
    },
    event(name, payload) {
      applyEventUpdates(client, name, payload, {
        viewerId: viewerId(),
        requestUnreadRefresh,
        announce,
      });
    },
    focused() {
      requestUnreadRefresh();
    },
    close() {
      unreadRefresh.cancel();
    },
  };
}
