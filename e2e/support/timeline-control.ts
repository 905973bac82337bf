// The timeline's control hooks of the stand-in (e2e/stand-in/timeline.ts), for the suites.

async function call<T>(standInUrl: string, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${standInUrl}/__control/timeline/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = (await response.json()) as { data?: T; message?: string };
  if (!response.ok) throw new Error(`timeline control ${path}: ${answer.message ?? 'failed'}`);
  return answer.data as T;
}

export function timelineControl(standInUrl: string) {
  return {
    /** `count` more messages from the other members, the last `unread` of them unread. */
    seed: (conversationId: string, count: number, unread = 0) =>
      call<{ latestSeq: string; unread: number }>(standInUrl, 'seed', {
        conversationId,
        count,
        unread,
      }),
    /** A message sent now, by the viewer unless `userId` is given, announced to the members. */
    message: (conversationId: string, body: string, userId?: string) =>
      call<{ id: string; seq: string }>(standInUrl, 'message', { conversationId, body, userId }),
    /** A message carrying `cards` (a message's type and card fields), sent now and announced. */
    cardMessage: (
      conversationId: string,
      cards: Record<string, unknown>,
      options: { body?: string; userId?: string } = {},
    ) =>
      call<{ id: string; seq: string; createdAt: string }>(standInUrl, 'card-message', {
        conversationId,
        cards,
        ...options,
      }),
    /** Pins the message numbered `seq`, and unpins every other one of the conversation. */
    pinOnly: (conversationId: string, seq: number) =>
      call<{ id: string; seq: string }>(standInUrl, 'pin', { conversationId, seq }),
    /** The conversation gets `count` members, channel readers filling it up. */
    readers: (conversationId: string, count: number) =>
      call<{ memberCount: number }>(standInUrl, 'readers', { conversationId, count }),
    role: (conversationId: string, role: 'OWNER' | 'ADMIN' | 'MEMBER', userId?: string) =>
      call(standInUrl, 'role', { conversationId, role, userId }),
    skipAddition: (userId: string) => call(standInUrl, 'skip-addition', { userId }),
    groupCall: (conversationId: string, running: boolean, participants?: string[]) =>
      call(standInUrl, 'group-call', { conversationId, running, participants }),
  };
}
