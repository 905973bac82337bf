// The direct conversation with a person, as the palette opens it: the existing one, or a new one
// made on the spot.
import { failure, ok, type ApiContext, type Reply, type Route } from './api';
import { now } from './world';

function directConversation({ world, body, viewerId }: ApiContext): Reply {
  const userId =
    typeof body === 'object' && body !== null
      ? (body as Record<string, unknown>).userId
      : undefined;
  if (typeof userId !== 'string' || !world.users.has(userId) || userId === viewerId) {
    return failure(404, 'Foydalanuvchi topilmadi', 'NOT_FOUND');
  }
  const existing = [...world.conversations.values()].find(
    (conversation) =>
      conversation.type === 'DM' &&
      conversation.memberIds.length === 2 &&
      conversation.memberIds.includes(viewerId) &&
      conversation.memberIds.includes(userId),
  );
  const conversation = existing ?? {
    id: world.newId('c-dm'),
    type: 'DM' as const,
    title: null,
    topic: null,
    slug: null,
    isPublic: false,
    memberIds: [viewerId, userId],
    lastReadSeq: 0,
    isPinned: false,
    isArchived: false,
    muted: false,
    createdAt: now(),
  };
  world.conversations.set(conversation.id, conversation);
  return ok(world.conversationJson(conversation, viewerId));
}

export const PALETTE_ROUTES: readonly Route[] = [
  { method: 'POST', pattern: '/chat/conversations/dm', handle: directConversation },
];
