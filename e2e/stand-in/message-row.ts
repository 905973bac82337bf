// The message row's endpoints of the stand-in: reactions, edits, deletion, message pins, sharing
// into a conversation (Saved among them), and the control hooks that send "typing" and
// "read.change". What they change lives in the world's `MessageRows` (message-rows.ts).

import { failure, ok, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import type { ControlContext } from './control-context';
import { VIEWER_ID, type MessageFormatJson, type MessageRecord, type World } from './world';

const EDIT_WINDOW_MS = 15 * 60_000;
const BODY_MAX_UNITS = 4096;
const EDIT_WINDOW_CLOSED_TEXT = 'Xabarni faqat 15 daqiqa ichida tahrirlash mumkin';
const NOT_FOUND = failure(404, 'Xabar topilmadi', 'NOT_FOUND');
const DEMO_TYPING_EVERY_MS = 25_000;
const DEMO_TYPING_FOR_MS = 6_000;

function text(body: unknown, name: string): string | undefined {
  const value =
    typeof body === 'object' && body !== null ? (body as Record<string, unknown>)[name] : undefined;
  return typeof value === 'string' ? value : undefined;
}

/** The message, when the viewer is a member of its conversation. */
function messageOf(context: ApiContext) {
  const message = context.world.messages.find((item) => item.id === context.params.messageId);
  const conversation = message && context.world.conversations.get(message.conversationId);
  return message && conversation?.memberIds.includes(context.viewerId) ? message : undefined;
}

/** Answers with the message as the viewer sees it, and tells every member it changed. */
function changed(context: ApiContext, message: MessageRecord, event: string): Reply {
  const conversation = context.world.conversations.get(message.conversationId);
  for (const memberId of conversation?.memberIds ?? []) {
    context.emit(
      event,
      {
        conversationId: message.conversationId,
        messageId: message.id,
        message: context.world.messageJson(message, memberId),
      },
      memberId,
    );
  }
  return ok(context.world.messageJson(message, context.viewerId));
}

function react(context: ApiContext, add: boolean): Reply {
  const message = messageOf(context);
  if (!message || context.world.rows.isDeleted(message.id)) return NOT_FOUND;
  const emoji = add ? text(context.body, 'emoji') : context.params.emoji;
  if (emoji === undefined || emoji === '') {
    return failure(400, "Reaksiya noto'g'ri", 'VALIDATION_FAILED', ['emoji']);
  }
  context.world.rows.react(message.id, emoji, context.viewerId, add);
  return changed(context, message, 'reaction.change');
}

function pin(context: ApiContext, pinned: boolean): Reply {
  const message = messageOf(context);
  if (!message || context.world.rows.isDeleted(message.id)) return NOT_FOUND;
  message.isPinned = pinned;
  return changed(context, message, 'message.edit');
}

export const MESSAGE_ROW_ROUTES: readonly Route[] = [
  {
    method: 'POST',
    pattern: '/chat/messages/:messageId/reactions',
    handle: (context) => react(context, true),
  },
  {
    method: 'DELETE',
    pattern: '/chat/messages/:messageId/reactions/:emoji',
    handle: (context) => react(context, false),
  },
  {
    method: 'PUT',
    pattern: '/chat/messages/:messageId/pin',
    handle: (context) => pin(context, true),
  },
  {
    method: 'DELETE',
    pattern: '/chat/messages/:messageId/pin',
    handle: (context) => pin(context, false),
  },
  {
    method: 'PATCH',
    pattern: '/chat/messages/:messageId',
    handle: (context) => {
      const message = messageOf(context);
      if (!message || context.world.rows.isDeleted(message.id)) return NOT_FOUND;
      if (message.senderId !== context.viewerId) {
        return failure(403, 'Faqat muallif tahrirlay oladi', 'FORBIDDEN');
      }
      if (Date.now() - Date.parse(message.createdAt) >= EDIT_WINDOW_MS) {
        return failure(403, EDIT_WINDOW_CLOSED_TEXT, 'EDIT_WINDOW_CLOSED');
      }
      const body = text(context.body, 'body');
      if (body === undefined || body.trim() === '' || body.length > BODY_MAX_UNITS) {
        return failure(400, "Xabar matni noto'g'ri", 'VALIDATION_FAILED', ['body']);
      }
      // No "format" key means a plain body.
      const format = (context.body as { format?: MessageFormatJson | null }).format ?? null;
      message.body = body;
      message.format = format;
      context.world.rows.markEdited(message.id);
      return changed(context, message, 'message.edit');
    },
  },
  {
    method: 'DELETE',
    pattern: '/chat/messages/:messageId',
    handle: (context) => {
      const message = messageOf(context);
      if (!message || context.world.rows.isDeleted(message.id)) return NOT_FOUND;
      if (message.senderId !== context.viewerId) {
        return failure(403, "Bu xabarni o'chirib bo'lmaydi", 'FORBIDDEN');
      }
      message.isPinned = false;
      context.world.rows.markDeleted(message.id);
      return changed(context, message, 'message.delete');
    },
  },
  {
    method: 'POST',
    pattern: '/chat/share',
    handle: (context) => {
      const source = context.world.messages.find(
        (item) => item.id === text(context.body, 'forwardMessageId'),
      );
      const ids = (context.body as { conversationIds?: unknown }).conversationIds;
      if (!source || !Array.isArray(ids)) {
        return failure(400, "So'rov noto'g'ri", 'VALIDATION_FAILED', ['forwardMessageId']);
      }
      const delivered: { conversationId: string; messageId: string }[] = [];
      const failed: { conversationId: string; code: string }[] = [];
      for (const id of ids) {
        const conversation =
          typeof id === 'string' ? context.world.conversations.get(id) : undefined;
        if (!conversation?.memberIds.includes(context.viewerId) || context.world.rows.shareFails) {
          failed.push({ conversationId: String(id), code: 'FORBIDDEN' });
          continue;
        }
        const copy = context.world.addMessage(conversation.id, context.viewerId, source.body, null);
        delivered.push({ conversationId: conversation.id, messageId: copy.id });
      }
      return ok({ delivered, failed });
    },
  },
];

function number(input: ControlContext['input'], name: string): number | undefined {
  const value = input[name];
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

export const MESSAGE_ROW_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/typing',
    /** {conversationId, userId, expiresInMs?}: the user starts typing, told to the viewer. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const userId = text(input, 'userId') ?? 'u-malika';
      const displayName = stand.world.users.get(userId)?.displayName ?? userId;
      const expiresInMs = number(input, 'expiresInMs') ?? DEMO_TYPING_FOR_MS;
      stand.emit('typing', { conversationId, userId, displayName, expiresInMs }, VIEWER_ID);
      return ok({ ok: true });
    },
  },
  {
    method: 'POST',
    path: '/read',
    /** {conversationId, userId, lastReadSeq}: a member read up to there, told to the viewer. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId = text(input, 'conversationId') ?? 'c-oila';
      const userId = text(input, 'userId') ?? 'u-dilnoza';
      const lastReadSeq = text(input, 'lastReadSeq') ?? '0';
      stand.world.rows.setRead(conversationId, userId, Number(lastReadSeq));
      stand.emit('read.change', { conversationId, userId, lastReadSeq }, VIEWER_ID);
      return ok({ ok: true });
    },
  },
  {
    method: 'PUT',
    path: '/share-fails',
    /** {fails}: every share target is answered as failed while true. */
    handle: ({ stand, input }: ControlContext): Reply => {
      stand.world.rows.shareFails = input.fails === true;
      return ok({ fails: stand.world.rows.shareFails });
    },
  },
] as const;

/** In the demo, Malika starts typing in "Oila" now and then. */
export function startDemoTyping(emit: (event: string, payload: unknown, userId?: string) => void) {
  const timer = setInterval(() => {
    emit(
      'typing',
      {
        conversationId: 'c-oila',
        userId: 'u-malika',
        displayName: 'Malika Tursunova',
        expiresInMs: DEMO_TYPING_FOR_MS,
      },
      VIEWER_ID,
    );
  }, DEMO_TYPING_EVERY_MS);
  timer.unref();
  return timer;
}

/** Oila's demo: reactions on the last plain messages, two pins, and how far the others read. */
export function seedMessageRowDemo(world: World, viewerId: string): void {
  const oila = world.messagesOf('c-oila');
  const byBody = (body: string) => oila.find((message) => message.body === body);
  const together = byBody('Shanba kuni hammamiz uchrashamizmi?');
  const yes = byBody('Ha, albatta!');
  const palov = byBody('Men palov olib kelaman.');
  if (yes) {
    for (const userId of ['u-jasur', 'u-dilnoza', viewerId])
      world.rows.react(yes.id, '👍', userId, true);
  }
  if (palov) {
    world.rows.react(palov.id, '❤️', 'u-malika', true);
    world.rows.react(palov.id, '❤️', 'u-jasur', true);
    world.rows.react(palov.id, '😂', viewerId, true);
    palov.isPinned = true;
  }
  if (together) together.isPinned = true;
  const latest = Math.max(0, ...oila.map((message) => message.seq));
  world.rows.setRead('c-oila', 'u-dilnoza', latest);
  world.rows.setRead('c-oila', 'u-jasur', Math.max(0, latest - 3));
  world.rows.setRead('c-oila', 'u-malika', Math.max(0, latest - 1));
  const dm = world.messagesOf('c-dilnoza');
  world.rows.setRead('c-dilnoza', 'u-dilnoza', Math.max(0, ...dm.map((message) => message.seq)));
}
