// The conversation actions of the inspector and the chat list's menu, and how each one changes
// the cached lists, so every list agrees with the service without waiting for a refetch.
import {
  useMutation,
  useQueryClient,
  type InfiniteData,
  type QueryClient,
} from '@tanstack/react-query';
import { applyReadStateToCaches } from '../service/cache-sync';
import {
  acceptConversation,
  assignConversation,
  declineConversation,
  deleteConversation,
  leaveConversation,
  setConversationArchived,
  setConversationMuted,
  setConversationPinned,
  setConversationStatus,
} from '../service/endpoints';
import { queryKeys } from '../service/query-keys';
import { sessionStore, useSessionStore } from '../service/session-store';
import {
  ConversationFilterSchema,
  type Conversation,
  type ConversationFilter,
  type Page,
} from '../service/types';
import { isMutedConversation } from '../kit';
import { workspaceStore } from '../kit/workspace-store';

export type ConversationAction =
  'pin' | 'archive' | 'mute' | 'accept' | 'decline' | 'leave' | 'assign' | 'status' | 'clear';

export const SESSION_CLOSED_TEXT = 'Hisob sessiyasi yopildi';

/** The service's answer to an action: the conversation as it now is, or a plain confirmation. */
export type ActionAnswer = Conversation | { readonly done: true };

const DONE = { done: true } as const;

/** Sends the request of `action`, chosen from the conversation's current state. */
export async function sendConversationAction(
  conversation: Conversation,
  action: ConversationAction,
  viewerId: string,
): Promise<ActionAnswer> {
  const { id, viewer } = conversation;
  switch (action) {
    case 'pin':
      return setConversationPinned(id, !viewer.isPinned);
    case 'archive':
      return setConversationArchived(id, !viewer.isArchived);
    case 'mute':
      // A mute until a later time is undone as one for good is, not muted once more.
      return setConversationMuted(id, !isMutedConversation(conversation));
    case 'accept':
      return acceptConversation(id);
    case 'decline':
      await declineConversation(id);
      return DONE;
    case 'leave':
      await leaveConversation(id);
      return DONE;
    case 'assign':
      return assignConversation(id, conversation.assignedTo?.id === viewerId ? null : viewerId);
    case 'status':
      return setConversationStatus(id, conversation.status === 'RESOLVED' ? 'OPEN' : 'RESOLVED');
    case 'clear':
      await deleteConversation(id);
      return DONE;
  }
}

/** The conversation after the action, or null when the answer carries none. */
export function updatedConversation(
  conversation: Conversation,
  action: ConversationAction,
  answer: ActionAnswer,
): Conversation | null {
  if ('id' in answer) return answer;
  if (action !== 'clear') return null;
  return {
    ...conversation,
    lastMessage: null,
    viewer: {
      ...conversation.viewer,
      lastReadSeq: conversation.lastMessage?.seq ?? conversation.viewer.lastReadSeq,
      unreadCount: 0,
      unreadMentionCount: 0,
    },
  };
}

function belongsTo(conversation: Conversation, filter: ConversationFilter): boolean {
  if (conversation.viewer.isArchived !== (filter === 'archived')) return false;
  if (conversation.viewer.isRequest !== (filter === 'requests')) return false;
  return filter !== 'unread' || conversation.viewer.unreadCount > 0;
}

type ConversationPages = InfiniteData<Page<Conversation>>;

function isPages(data: unknown): data is ConversationPages {
  return (
    typeof data === 'object' && data !== null && Array.isArray((data as { pages?: unknown }).pages)
  );
}

/** Removes the conversation from, or replaces it in, every list keyed by a filter. */
export function applyActionToLists(
  client: QueryClient,
  conversation: Conversation,
  action: ConversationAction,
  updated: Conversation | null,
): void {
  const departs =
    action === 'leave' ||
    action === 'decline' ||
    (action === 'clear' && conversation.type === 'DM');
  for (const [key, data] of client.getQueriesData({ queryKey: queryKeys.conversations.all })) {
    const filter = ConversationFilterSchema.safeParse(key[1]);
    // Lists under other keys (discovery) hold other records.
    if (!filter.success || !isPages(data)) continue;
    const remove = departs || (updated !== null && !belongsTo(updated, filter.data));
    if (!remove && updated === null) continue;
    client.setQueryData<ConversationPages>(key, {
      ...data,
      pages: data.pages.map((page) => ({
        ...page,
        items: remove
          ? page.items.filter((item) => item.id !== conversation.id)
          : page.items.map((item) => (item.id === conversation.id ? (updated ?? item) : item)),
      })),
    });
  }
}

export interface ConversationActionOptions {
  readonly onDeparted?: () => void;
  readonly onError?: (failure: unknown) => void;
}

function viewerIdNow(): string | null {
  return sessionStore.getState().viewer?.id ?? null;
}

/** Runs one action on the service and brings every cached copy of the conversation up to date. */
export async function runConversationAction(
  client: QueryClient,
  conversation: Conversation,
  action: ConversationAction,
  viewerId: string | null,
  onDeparted?: () => void,
): Promise<void> {
  if (viewerId === null || viewerIdNow() !== viewerId) throw new Error(SESSION_CLOSED_TEXT);
  const answer = await sendConversationAction(conversation, action, viewerId);
  if (viewerIdNow() !== viewerId) return;
  const { id } = conversation;
  await Promise.all([
    client.cancelQueries({ queryKey: queryKeys.conversation.detail(id), exact: true }),
    client.cancelQueries({ queryKey: queryKeys.conversations.all }),
  ]);
  if (viewerIdNow() !== viewerId) return;
  const updated = updatedConversation(conversation, action, answer);
  if (action === 'clear' && updated !== null) {
    applyReadStateToCaches(
      id,
      {
        lastReadSeq: updated.viewer.lastReadSeq,
        unreadCount: 0,
        unreadMentionCount: 0,
      },
      client,
    );
  }
  if (updated !== null) client.setQueryData(queryKeys.conversation.detail(id), updated);
  applyActionToLists(client, conversation, action, updated);
  if (action === 'clear') {
    client.removeQueries({ queryKey: queryKeys.messages.of(id) });
    client.removeQueries({ queryKey: queryKeys.pins.of(id) });
    client.removeQueries({ queryKey: queryKeys.conversationMedia.of(id) });
  }
  if (
    (action === 'decline' || action === 'leave' || action === 'clear') &&
    workspaceStore.getState().conversationId === id
  ) {
    const workspace = workspaceStore.getState();
    workspace.selectConversation(null);
    // The inspector unmounts with the selection, before its own close could reach the store.
    workspace.setInspectorOpen(false);
    onDeparted?.();
  }
  await Promise.all([
    client.invalidateQueries({ queryKey: queryKeys.conversation.detail(id) }),
    client.invalidateQueries({ queryKey: queryKeys.conversations.all }),
  ]);
}

export function useConversationAction(
  conversation: Conversation,
  { onDeparted, onError }: ConversationActionOptions = {},
) {
  const client = useQueryClient();
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  return useMutation({
    mutationFn: (action: ConversationAction) =>
      runConversationAction(client, conversation, action, viewerId, onDeparted),
    onError: (failure) => {
      onError?.(failure);
    },
  });
}
