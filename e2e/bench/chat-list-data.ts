// The conversations the chat-list benchmark and its profile load: a third groups, the rest DMs,
// a quarter unread, the first three pinned, one a minute apart.

export function benchConversation(index: number) {
  const at = new Date(Date.now() - index * 60_000).toISOString();
  return {
    id: `bench-${String(index)}`,
    type: index % 3 === 0 ? 'GROUP' : 'DM',
    title: index % 3 === 0 ? `Guruh ${String(index)}` : null,
    topic: null,
    slug: null,
    isPublic: false,
    avatarUrl: null,
    counterpart:
      index % 3 === 0
        ? null
        : {
            id: `u-bench-${String(index)}`,
            username: `odam${String(index)}`,
            displayName: `Suhbatdosh ${String(index)}`,
            avatarUrl: null,
            isVerified: false,
            isSelf: false,
          },
    memberPreview: [],
    memberCount: 2,
    business: null,
    status: null,
    assignedTo: null,
    lastMessage: {
      id: `m-${String(index)}`,
      seq: '1',
      senderId: null,
      preview: 'Salom, qalaysiz?',
      at,
    },
    viewer: {
      isMember: true,
      isStaff: false,
      role: 'MEMBER',
      notifyLevel: 'ALL',
      lastReadSeq: index % 4 === 0 ? '0' : '1',
      unreadCount: index % 4 === 0 ? 1 : 0,
      unreadMentionCount: 0,
      isPinned: index < 3,
      isArchived: false,
      mutedUntil: null,
      isRequest: false,
    },
    createdAt: at,
    updatedAt: at,
  };
}
