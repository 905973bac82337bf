// Test support: a one-to-one call as the service sends it, ringing the viewer unless changed.
import type { Call, UserSummary } from '../../service/types';

export function personCallOf(peer: UserSummary, change: Partial<Call> = {}): Call {
  return {
    id: 'call-1',
    conversationId: 'conv-1',
    kind: 'AUDIO',
    status: 'RINGING',
    endReason: null,
    peer,
    createdAt: '2026-12-13T10:00:00.000Z',
    ringingAt: '2026-12-13T10:00:00.000Z',
    answeredAt: null,
    endedAt: null,
    durationSec: null,
    endedByViewer: null,
    viewer: { role: 'CALLEE', actions: ['ACCEPT', 'DECLINE'] },
    ...change,
  };
}
