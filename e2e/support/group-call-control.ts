// The group-call control hooks of the stand-in (e2e/stand-in/group-call.ts), for the suites.

async function call<T>(
  standInUrl: string,
  method: string,
  path: string,
  body: unknown,
): Promise<T> {
  const response = await fetch(`${standInUrl}/__control/group-calls/${path}`, {
    method,
    headers: method === 'GET' ? {} : { 'Content-Type': 'application/json' },
    body: method === 'GET' ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { data?: T; message?: string };
  if (!response.ok) throw new Error(`group-call control ${path}: ${answer.message ?? 'failed'}`);
  return answer.data as T;
}

export function groupCallControl(standInUrl: string) {
  return {
    /** The conversation's running call, or null. */
    running: (conversationId: string) =>
      call<{ id: string; activeCount: number } | null>(
        standInUrl,
        'GET',
        `running?conversationId=${encodeURIComponent(conversationId)}`,
        undefined,
      ),
    /** The member joins (starting the call when none runs) or leaves, at the service and room. */
    member: (conversationId: string, userId: string, joined: boolean, kind?: 'AUDIO' | 'VIDEO') =>
      call<{ id: string } | null>(standInUrl, 'POST', 'member', {
        conversationId,
        userId,
        joined,
        kind,
      }),
    hand: (conversationId: string, userId: string, raised: boolean) =>
      call(standInUrl, 'POST', 'hand', { conversationId, userId, raised }),
    end: (conversationId: string) => call(standInUrl, 'POST', 'end', { conversationId }),
    /** Every heartbeat refused with `status`; null answers them again. */
    heartbeatFailure: (status: number | null) =>
      call(standInUrl, 'PUT', 'heartbeat-failure', { status }),
  };
}
