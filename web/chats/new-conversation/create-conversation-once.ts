// A group or channel takes no key: after an unknown outcome the viewer's conversations are read
// for it before it is sent again, so pressing again never makes a second one.
import { CreationAttempts, pagesOf } from '../../service/create-once';
import { createConversation, listConversations } from '../../service/endpoints';
import type { NewChannel, NewGroup } from '../../service/endpoints/conversations';
import type { Conversation } from '../../service/types';

const CONVERSATION_CREATIONS = new CreationAttempts<Conversation>({
  read: pagesOf((cursor) => listConversations('all', { cursor })),
  markOf: (conversation) => ({ id: conversation.id, at: conversation.createdAt }),
});

/** Makes the group or channel once, however often it is asked for. */
export function createConversationOnce(body: NewGroup | NewChannel): Promise<Conversation> {
  return CONVERSATION_CREATIONS.create({
    content: body,
    // The viewer's own new group or channel of this title.
    matches: (made) => made.type === body.type && made.title === body.title && made.viewer.isMember,
    send: () => createConversation(body),
  });
}
