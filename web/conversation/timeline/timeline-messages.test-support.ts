// Timeline messages for the timeline's pure tests: one sender, one sequence number, the rest the
// cache fixtures' defaults.
import { message, VIEWER_ID } from '../../service/cache-sync/fixtures.test-support';
import type { Message } from '../../service/types';

/** A message `seq` by `senderId` (the viewer's own when it is VIEWER_ID), with `change` over it. */
export function from(senderId: string, seq: string, change: Record<string, unknown> = {}): Message {
  return message({
    id: `m${seq}`,
    seq,
    sender: {
      id: senderId,
      username: null,
      displayName: senderId,
      avatarUrl: null,
      isVerified: false,
      isSelf: senderId === VIEWER_ID,
    },
    viewer: { isAuthor: senderId === VIEWER_ID, canDelete: senderId === VIEWER_ID },
    ...change,
  });
}
