// Forwarding carries no key the service would replay by, so a forward whose answer never came may
// have landed. Before the same message goes to the same conversation again, the conversation's
// messages are read for it, newest first back to the newest one seen before the first forward
// (the service's own ids and sequences, never the client's clock): found, it is done; not to be
// told, nothing is sent blindly.
import {
  listMessages,
  openSavedConversation,
  shareMessage,
  ShareNotDeliveredError,
} from '../../service/endpoints';
import { sessionStore } from '../../service/session-store';
import type { Message } from '../../service/types';
import {
  lookBeforeSending,
  markBefore,
  pageClock,
  refusedByService,
  type LookupReader,
  type ServiceMark,
  type UnknownAttempt,
} from '../../service/write-outcome';

export const FORWARD_LOOKUP_FAILED_TEXT =
  "Xabar yo'naltirilgan-yo'naltirilmaganini tekshirib bo'lmadi. Qayta urinib ko'ring.";
/** A look made too soon after a time-out: the service may still be making the copy. */
export const FORWARD_NOT_SETTLED_TEXT =
  "Xabar hali yo'naltirilayotgan bo'lishi mumkin. Birozdan so'ng qayta urinib ko'ring.";

// Forwards whose outcome is not known, by viewer, message and target.
const unsettled = new Map<string, UnknownAttempt>();

const messageMark = (message: Message): ServiceMark => ({ id: message.id, at: message.seq });

/** The conversation's messages, newest page first. */
const messagesOf =
  (conversationId: string): LookupReader<Message> =>
  async (beforeSeq) => {
    const page = await listMessages(conversationId, beforeSeq);
    return { items: page.items, next: page.hasMore ? page.nextBeforeSeq : null };
  };

/** Whether `copy` is the viewer's forward of `source`. */
function isForwardOf(copy: Message, source: Message): boolean {
  if (!copy.viewer.isAuthor || copy.forwardedFrom === null) return false;
  // A forward names the source's author, or the original one when the source was itself forwarded.
  const author = copy.forwardedFrom.senderId;
  const sameAuthor =
    author === null || author === source.sender?.id || author === source.forwardedFrom?.senderId;
  return (
    sameAuthor && copy.body === source.body && copy.attachments.length === source.attachments.length
  );
}

/** Whether an earlier forward whose outcome is not known landed: 'unsure' when it cannot be told. */
async function findLandedForward(
  source: Message,
  conversationId: string,
  attempt: UnknownAttempt,
): Promise<'landed' | 'absent' | 'unsure'> {
  const look = await lookBeforeSending(attempt, {
    read: messagesOf(conversationId),
    markOf: messageMark,
    matches: (copy) => isForwardOf(copy, source),
  });
  return look.kind;
}

/** Forwards `source` into the conversation, unless an unanswered earlier forward landed there. */
export async function forwardOnce(source: Message, conversationId: string): Promise<void> {
  const key = JSON.stringify([sessionStore.getState().viewer?.id ?? '', source.id, conversationId]);
  const earlier = unsettled.get(key);
  let mark: ServiceMark | null;
  if (earlier !== undefined) {
    let landed: 'landed' | 'absent' | 'unsure';
    try {
      landed = await findLandedForward(source, conversationId, earlier);
    } catch (cause) {
      throw new Error(FORWARD_LOOKUP_FAILED_TEXT, { cause });
    }
    if (landed === 'landed') {
      unsettled.delete(key);
      return;
    }
    // Nothing found too soon after the failure: the service may still be making the copy.
    if (landed === 'unsure') throw new Error(FORWARD_NOT_SETTLED_TEXT);
    mark = earlier.mark;
  } else {
    // The newest message now is what a look after a lost answer reads back to.
    mark = await markBefore(messagesOf(conversationId), messageMark);
  }
  try {
    await shareMessage(source.id, conversationId);
  } catch (failure) {
    // A 4xx, or an answer that names the target as not delivered, says nothing was made.
    if (refusedByService(failure) || failure instanceof ShareNotDeliveredError) {
      unsettled.delete(key);
    } else {
      unsettled.set(key, { mark, failedAt: pageClock() });
    }
    throw failure;
  }
  unsettled.delete(key);
}

/** "Saqlanganlarga qo'shish": a forward to the viewer's Saved messages, held to the same rule. */
export async function forwardToSaved(source: Message): Promise<void> {
  const saved = await openSavedConversation();
  await forwardOnce(source, saved.id);
}
