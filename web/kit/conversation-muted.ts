import type { Conversation } from '../service/types';

/** The viewer turned the conversation's notifications off, for good or until a later time. */
export function isMutedConversation(
  conversation: Pick<Conversation, 'viewer'>,
  now = Date.now(),
): boolean {
  const { notifyLevel, mutedUntil } = conversation.viewer;
  if (notifyLevel === 'NONE') return true;
  if (mutedUntil === null) return false;
  const until = Date.parse(mutedUntil);
  return Number.isFinite(until) && until > now;
}
