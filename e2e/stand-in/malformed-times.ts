// Records whose time is not a time, as a faulty service might send them: a message in a
// conversation and a call in the viewer's history.
import { failure, ok, text, type Reply } from './reply';
import type { ControlContext } from './control-context';
import { announceMessage } from './timeline';
import { now, VIEWER_ID } from './world';

export const MALFORMED_TIME = 'not-a-time';

export const MALFORMED_TIME_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/malformed-times',
    /** {conversationId?, userId?, body?}: a message announced now and a newest call, both so dated. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversation = stand.world.conversations.get(text(input, 'conversationId') ?? 'c-oila');
      if (!conversation) return failure(404, 'Topilmadi', 'NOT_FOUND');
      const message = stand.world.addMessage(
        conversation.id,
        text(input, 'userId') ?? 'u-dilnoza',
        text(input, 'body') ?? 'Vaqti buzilgan xabar',
        null,
        MALFORMED_TIME,
      );
      announceMessage(stand, conversation.memberIds, message);
      const call = {
        id: stand.world.newId('k'),
        conversationId: 'c-dilnoza',
        kind: 'AUDIO' as const,
        status: 'ENDED' as const,
        endReason: 'CANCELLED' as const,
        callerId: VIEWER_ID,
        calleeId: 'u-dilnoza',
        createdAt: MALFORMED_TIME,
        answeredAt: null,
        endedAt: now(),
        acceptedDeviceId: null,
      };
      stand.world.calls.push(call);
      return ok({ messageId: message.id, callId: call.id });
    },
  },
];
