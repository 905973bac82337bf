// What the message row's endpoints changed of the stand-in's messages (reactions, edits,
// deletion) and how far each member read; the world keeps one beside its messages.

import type { MessageJson } from './world-json';

/** The world's conversations, whose own read position is the viewer's. */
interface ReadPositions {
  readonly conversations: ReadonlyMap<string, { readonly lastReadSeq: number }>;
}

/** What the row's endpoints changed of the world's messages. */
export class MessageRows {
  private readonly reactions = new Map<string, Map<string, Set<string>>>();
  private readonly edited = new Map<string, string>();
  private readonly deleted = new Set<string>();
  private readonly reads = new Map<string, Map<string, number>>();
  /** The knob: every share target comes back in `failed`. */
  shareFails = false;

  react(messageId: string, emoji: string, userId: string, add: boolean): void {
    const byEmoji = this.reactions.get(messageId) ?? new Map<string, Set<string>>();
    this.reactions.set(messageId, byEmoji);
    const users = byEmoji.get(emoji) ?? new Set<string>();
    if (add) users.add(userId);
    else users.delete(userId);
    if (users.size === 0) byEmoji.delete(emoji);
    else byEmoji.set(emoji, users);
  }

  markEdited(messageId: string): void {
    this.edited.set(messageId, new Date().toISOString());
  }

  markDeleted(messageId: string): void {
    this.deleted.add(messageId);
  }

  isDeleted(messageId: string): boolean {
    return this.deleted.has(messageId);
  }

  setRead(conversationId: string, userId: string, seq: number): void {
    const members = this.reads.get(conversationId) ?? new Map<string, number>();
    this.reads.set(conversationId, members);
    members.set(userId, seq);
  }

  /** A member's read position; the viewer's is the conversation's own. */
  lastReadSeq(
    world: ReadPositions,
    conversationId: string,
    userId: string,
    viewerId: string,
  ): string {
    if (userId === viewerId) {
      return String(world.conversations.get(conversationId)?.lastReadSeq ?? 0);
    }
    return String(this.reads.get(conversationId)?.get(userId) ?? 0);
  }

  /** The fields of a message's JSON these changes decide. */
  fields(messageId: string, viewerId: string): Partial<MessageJson> {
    const reactions = [...(this.reactions.get(messageId) ?? new Map<string, Set<string>>())].map(
      ([emoji, users]) => ({ emoji, count: users.size, reacted: users.has(viewerId) }),
    );
    const editedAt = this.edited.get(messageId);
    return {
      reactions,
      ...(editedAt === undefined ? {} : { isEdited: true, editedAt }),
      ...(this.deleted.has(messageId)
        ? { isDeleted: true, body: null, format: null, attachments: [], isPinned: false }
        : {}),
    };
  }
}
