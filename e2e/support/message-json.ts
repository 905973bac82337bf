// A message of "Oila" as the service sends it, for a scripted answer: a plain text with no
// sender, reactions or media, and `fields` over it.
export function messageJson(id: string, fields: Record<string, unknown>): Record<string, unknown> {
  return {
    id,
    conversationId: 'c-oila',
    seq: '1',
    type: 'TEXT',
    body: null,
    sender: null,
    senderBusiness: null,
    attachments: [],
    replyTo: null,
    threadRootId: null,
    reactions: [],
    stats: { reactions: 0, replies: 0, attachments: 0 },
    isEdited: false,
    isDeleted: false,
    isPinned: false,
    viewer: { isAuthor: false, canDelete: false },
    clientNonce: null,
    createdAt: '2025-01-15T10:00:00Z',
    editedAt: null,
    ...fields,
  };
}
