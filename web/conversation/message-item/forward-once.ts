// Forwarding carries no key the service would replay by, so a forward whose answer never came may
// have landed. Before the same message goes to the same conversation again, the conversation's
// newest messages are read for it: found, it is done; not to be told, nothing is sent blindly.
import {
  listMessages,
  openSavedConversation,
  shareMessage,
  ShareNotDeliveredError,
} from '../../service/endpoints';
import { sessionStore } from '../../service/session-store';
import type { Message } from '../../service/types';
import { refusedByService } from '../../service/write-outcome';

export const FORWARD_LOOKUP_FAILED_TEXT =
  "Xabar yo'naltirilgan-yo'naltirilmaganini tekshirib bo'lmadi. Qayta urinib ko'ring.";

// Forwards whose outcome is not known, by viewer, message and target: when the first one began.
const unsettled = new Map<string, number>();

/** Whether `copy` is the viewer's forward of `source` made since `since` (epoch ms). */
function isForwardOf(copy: Message, source: Message, since: number): boolean {
  if (!copy.viewer.isAuthor || copy.forwardedFrom === null) return false;
  if (Date.parse(copy.createdAt) < since) return false;
  // A forward names the source's author, or the original one when the source was itself forwarded.
  const author = copy.forwardedFrom.senderId;
  const sameAuthor =
    author === null || author === source.sender?.id || author === source.forwardedFrom?.senderId;
  return (
    sameAuthor && copy.body === source.body && copy.attachments.length === source.attachments.length
  );
}

async function findLandedForward(
  source: Message,
  conversationId: string,
  since: number,
): Promise<boolean> {
  const page = await listMessages(conversationId);
  return page.items.some((copy) => isForwardOf(copy, source, since));
}

/** Forwards `source` into the conversation, unless an unanswered earlier forward landed there. */
export async function forwardOnce(source: Message, conversationId: string): Promise<void> {
  const key = JSON.stringify([sessionStore.getState().viewer?.id ?? '', source.id, conversationId]);
  const since = unsettled.get(key);
  if (since !== undefined) {
    let landed: boolean;
    try {
      landed = await findLandedForward(source, conversationId, since);
    } catch (cause) {
      throw new Error(FORWARD_LOOKUP_FAILED_TEXT, { cause });
    }
    if (landed) {
      unsettled.delete(key);
      return;
    }
  }
  const began = since ?? Date.now();
  try {
    await shareMessage(source.id, conversationId);
  } catch (failure) {
    // A 4xx, or an answer that names the target as not delivered, says nothing was made.
    if (refusedByService(failure) || failure instanceof ShareNotDeliveredError) {
      unsettled.delete(key);
    } else {
      unsettled.set(key, began);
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
