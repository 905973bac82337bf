// Past 500 lines as a test fixture: one table of the service's routes, read as a whole.
// The service endpoints the stand-in answers, as one table of routes over the world.

import { ADMIN_ROUTES } from './admin-routes';
import { holdStartAnswer, startPersonCall } from './person-call';
import { CATALOGUE_ROUTES } from './catalogue';
import { COMPOSER_ROUTES } from './composer';
import { VIDEO_TICKET_ROUTES } from './video-tickets';
import { BUSINESS_ROUTES } from './business-routes';
import { CONSOLE_ROUTES } from './consoles-routes';
import { DISPATCH_ROUTES } from './dispatch-routes';
import { SETTINGS_ROUTES } from './settings-routes';
import { MESSAGE_ROW_ROUTES } from './message-row';
import { PRIVACY_ROUTES } from './privacy';
import { TIMELINE_ROUTES } from './timeline';
import { THREAD_ROUTES } from './threads';
import { FEED_ROUTES } from './feed';
import { CHAT_ROUTES, forgetSeededUnread } from './chats';
import { GROUP_CALL_ROUTES } from './group-call';
import { NEW_CONVERSATION_ROUTES } from './new-conversation';
import { FILES_ROUTES } from './files';
import { failure, field, ok, text, type Reply } from './reply';
import type { ApiContext, Route } from './route';
import { VIEWER_ID, now, type World } from './world';

const NOT_FOUND = failure(404, 'Topilmadi', 'NOT_FOUND');

/** Offset cursors: "the index of the first item" as text. */
function page<T>(items: readonly T[], query: URLSearchParams, defaultLimit = 40) {
  const offset = Number(query.get('cursor') ?? '0') || 0;
  const limit = Number(query.get('limit') ?? String(defaultLimit)) || defaultLimit;
  const slice = items.slice(offset, offset + limit);
  const hasMore = offset + limit < items.length;
  return { items: slice, nextCursor: hasMore ? String(offset + limit) : null, hasMore };
}

function conversationOf(context: ApiContext) {
  const conversation = context.world.conversations.get(context.params.conversationId ?? '');
  return conversation?.memberIds.includes(context.viewerId) ? conversation : undefined;
}

function messagePage(context: ApiContext, conversationId: string) {
  const { world, query, viewerId } = context;
  const all = world.messagesOf(conversationId);
  const limit = Number(query.get('limit') ?? '50') || 50;
  const afterSeq = query.get('afterSeq');
  const beforeSeq = query.get('beforeSeq');
  let chosen = all;
  if (afterSeq !== null) {
    // Sequences are compared as integers of any size, as the service does.
    const after = /^[0-9]+$/.test(afterSeq) ? BigInt(afterSeq) : 0n;
    chosen = all.filter((message) => BigInt(message.seq) > after).slice(0, limit);
    // Media demo: previews the service finished meanwhile come with this list.
    for (const message of chosen) {
      if (message.readyLinkPreviews === undefined) continue;
      message.cards = {
        ...message.cards,
        linkPreviewState: 'ready',
        linkPreviews: message.readyLinkPreviews,
      };
      message.readyLinkPreviews = undefined;
    }
  } else {
    if (beforeSeq !== null) chosen = all.filter((message) => message.seq < Number(beforeSeq));
    chosen = chosen.slice(-limit);
  }
  const first = chosen[0];
  const hasMore = first !== undefined && all.some((message) => message.seq < first.seq);
  const latest = all.at(-1);
  return {
    items: chosen.map((message) => world.messageJson(message, viewerId)),
    hasMore,
    nextBeforeSeq: hasMore ? String(first.seq) : null,
    latestSeq: latest ? String(latest.seq) : null,
  };
}

function conversationReply(
  context: ApiContext,
  change: (record: NonNullable<ReturnType<typeof conversationOf>>) => void,
): Reply {
  const conversation = conversationOf(context);
  if (!conversation) return NOT_FOUND;
  change(conversation);
  return ok(context.world.conversationJson(conversation, context.viewerId));
}

function mediaGrant(
  context: Pick<ApiContext, 'world' | 'origin' | 'reachedAt' | 'viewerId'>,
  roomId: string,
) {
  return context.world.callRooms.grant(
    context.reachedAt ?? context.origin,
    roomId,
    context.viewerId,
  );
}

function callOf(context: ApiContext) {
  const call = context.world.calls.find((candidate) => candidate.id === context.params.callId);
  return call && (call.callerId === context.viewerId || call.calleeId === context.viewerId)
    ? call
    : undefined;
}

export const ROUTES: readonly Route[] = [
  ...FILES_ROUTES,
  ...COMPOSER_ROUTES,
  ...VIDEO_TICKET_ROUTES,
  ...CHAT_ROUTES,
  ...TIMELINE_ROUTES,
  ...FEED_ROUTES,
  // Identity and desktop
  {
    method: 'POST',
    pattern: '/identity/desktop-pairing',
    anonymous: true,
    handle: ({ world, body }) => {
      const deviceId = text(body, 'deviceId');
      if (deviceId === undefined)
        return failure(400, "Qurilma ko'rsatilmagan", 'VALIDATION_FAILED', ['deviceId']);
      return ok(world.createPairing(deviceId).ticket);
    },
  },
  {
    method: 'POST',
    pattern: '/identity/desktop-pairing/poll',
    anonymous: true,
    handle: ({ world, body }) => {
      const pairing = world.pendingPairing(text(body, 'id') ?? '');
      if (!pairing || pairing.ticket.pollToken !== text(body, 'token')) {
        return failure(404, 'Ulanish topilmadi', 'PAIRING_NOT_FOUND');
      }
      if (pairing.status === 'pending' && Date.parse(pairing.ticket.expiresAt) < Date.now()) {
        pairing.status = 'expired';
      }
      if (pairing.status === 'approved' && pairing.session) {
        pairing.status = 'consumed';
        const user = world.users.get(pairing.session.userId);
        return ok({ status: 'approved', tokens: world.tokensOf(pairing.session), user });
      }
      return ok({ status: pairing.status === 'pending' ? 'pending' : 'expired' });
    },
  },
  {
    method: 'POST',
    pattern: '/identity/refresh',
    anonymous: true,
    handle: ({ world, body }) => {
      const session = world.refresh(text(body, 'refreshToken') ?? '');
      if (!session)
        return failure(401, 'Sessiya tugagan. Qaytadan kiring.', 'REFRESH_TOKEN_INVALID');
      return ok({ tokens: world.tokensOf(session) });
    },
  },
  {
    method: 'POST',
    pattern: '/identity/logout',
    handle: ({ world, viewerId }) => {
      let revoked = 0;
      for (const session of world.sessions) {
        if (session.userId === viewerId && session.refreshValid) {
          session.accessValid = false;
          session.refreshValid = false;
          revoked += 1;
        }
      }
      return ok({ revoked });
    },
  },
  {
    method: 'GET',
    pattern: '/desktop/bootstrap',
    handle: ({ world, viewerId }) => ok(world.bootstrap(viewerId)),
  },
  {
    method: 'POST',
    pattern: '/desktop/heartbeat',
    handle: ({ world }) => ok({ serverTime: now(), compatibility: world.compatibility }),
  },
  // Users
  {
    method: 'GET',
    pattern: '/users/search',
    handle: ({ world, query, viewerId }) => {
      const q = (query.get('q') ?? '').toLowerCase();
      const found = [...world.users.values()]
        .filter((user) => user.id !== viewerId)
        .filter((user) => `${user.displayName} ${user.username ?? ''}`.toLowerCase().includes(q))
        .map((user) => world.summary(user.id, viewerId));
      return ok(page(found, query, 20));
    },
  },
  {
    method: 'GET',
    pattern: '/users/:userId',
    handle: ({ world, params, viewerId }) => {
      const profile = world.profile(params.userId ?? '', viewerId);
      return profile ? ok(profile) : failure(404, 'Foydalanuvchi topilmadi', 'USER_NOT_FOUND');
    },
  },
  // Conversations
  {
    method: 'GET',
    pattern: '/chat/conversations/unread',
    handle: ({ world, viewerId }) => ok(world.unread(viewerId)),
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/saved',
    handle: ({ world, viewerId }) => {
      const saved = world
        .conversationsOf(viewerId)
        .find((conversation) => conversation.type === 'SAVED');
      return saved ? ok(world.conversationJson(saved, viewerId)) : NOT_FOUND;
    },
  },
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId',
    handle: (context) => conversationReply(context, () => undefined),
  },
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId/members',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      const members = conversation.memberIds.map((id, index) => ({
        user: context.world.summary(id, context.viewerId),
        role: index === 0 ? 'OWNER' : 'MEMBER',
        joinedAt: conversation.createdAt,
        lastReadSeq: context.world.rows.lastReadSeq(
          context.world,
          conversation.id,
          id,
          context.viewerId,
        ),
      }));
      return ok(page(members, context.query));
    },
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/read',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      const seq = Number(text(context.body, 'seq') ?? '0');
      conversation.lastReadSeq = Math.max(conversation.lastReadSeq, seq);
      forgetSeededUnread(context.world, conversation.id);
      return ok({
        lastReadSeq: String(conversation.lastReadSeq),
        unreadCount: context.world.unreadIn(conversation),
        unreadMentionCount: 0,
      });
    },
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/typing',
    handle: (context) => (conversationOf(context) ? ok({ ok: true }) : NOT_FOUND),
  },
  {
    method: 'PUT',
    pattern: '/chat/conversations/:conversationId/pin',
    handle: (context) => conversationReply(context, (c) => (c.isPinned = true)),
  },
  {
    method: 'DELETE',
    pattern: '/chat/conversations/:conversationId/pin',
    handle: (context) => conversationReply(context, (c) => (c.isPinned = false)),
  },
  {
    method: 'PUT',
    pattern: '/chat/conversations/:conversationId/archive',
    handle: (context) => conversationReply(context, (c) => (c.isArchived = true)),
  },
  {
    method: 'DELETE',
    pattern: '/chat/conversations/:conversationId/archive',
    handle: (context) => conversationReply(context, (c) => (c.isArchived = false)),
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/mute',
    handle: (context) =>
      conversationReply(context, (c) => (c.muted = text(context.body, 'level') === 'NONE')),
  },
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId/messages',
    handle: (context) => {
      const conversation = conversationOf(context);
      return conversation ? ok(messagePage(context, conversation.id)) : NOT_FOUND;
    },
  },
  {
    method: 'POST',
    pattern: '/chat/conversations/:conversationId/messages',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      const clientNonce = text(context.body, 'clientNonce');
      const body = text(context.body, 'body') ?? '';
      if (clientNonce === undefined) {
        return failure(400, "Xabar noto'g'ri", 'VALIDATION_FAILED', ['clientNonce']);
      }
      const message = context.world.addMessage(
        conversation.id,
        context.viewerId,
        body,
        clientNonce,
      );
      for (const memberId of conversation.memberIds) {
        context.emit(
          'message.new',
          {
            conversationId: conversation.id,
            message: context.world.messageJson(message, memberId),
          },
          memberId,
        );
      }
      return ok(context.world.messageJson(message, context.viewerId));
    },
  },
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId/pins',
    handle: (context) => {
      const conversation = conversationOf(context);
      if (!conversation) return NOT_FOUND;
      const pinned = context.world
        .messagesOf(conversation.id)
        .filter((message) => message.isPinned)
        .map((message) => context.world.messageJson(message, context.viewerId));
      return ok(pinned);
    },
  },
  {
    method: 'GET',
    pattern: '/chat/presence',
    handle: ({ world, query }) => {
      const ids = (query.get('userIds') ?? '').split(',').filter((id) => world.users.has(id));
      return ok(
        ids.map((userId) => ({ userId, isOnline: userId === 'u-dilnoza', lastActiveAt: null })),
      );
    },
  },
  // Activity notifications
  {
    method: 'GET',
    pattern: '/notifications',
    handle: ({ world, query }) => {
      const unreadCount = world.notifications.filter((notification) => !notification.isRead).length;
      return ok({ ...page(world.notifications, query), unreadCount });
    },
  },
  {
    method: 'PATCH',
    pattern: '/notifications/read',
    handle: ({ world, body }) => {
      const ids = field(body, 'ids');
      const chosen = Array.isArray(ids) ? new Set(ids) : null;
      let updated = 0;
      for (const notification of world.notifications) {
        if (!notification.isRead && (chosen === null || chosen.has(notification.id))) {
          notification.isRead = true;
          notification.readAt = now();
          updated += 1;
        }
      }
      const unreadCount = world.notifications.filter((notification) => !notification.isRead).length;
      return ok({ updated, unreadCount });
    },
  },
  // Media
  {
    method: 'POST',
    pattern: '/media/uploads',
    handle: async ({ world, form, origin }) => {
      const file = form?.get('file');
      if (!(file instanceof File))
        return failure(400, 'Fayl topilmadi', 'VALIDATION_FAILED', ['file']);
      const id = world.newId('media');
      const kind = file.type.startsWith('image/')
        ? 'IMAGE'
        : file.type.startsWith('video/')
          ? 'VIDEO'
          : file.type.startsWith('audio/')
            ? 'AUDIO'
            : 'FILE';
      const asset = {
        id,
        kind,
        status: 'READY',
        url: `${origin}/files/${id}`,
        thumbUrl: null,
        mimeType: file.type || 'application/octet-stream',
        byteSize: file.size,
        width: null,
        height: null,
        durationMs: null,
      };
      world.uploads.set(id, { asset, bytes: new Uint8Array(await file.arrayBuffer()) });
      return ok(asset);
    },
  },
  {
    method: 'DELETE',
    pattern: '/media/:mediaId',
    handle: ({ world, params }) =>
      world.uploads.delete(params.mediaId ?? '') ? ok({ deleted: true }) : NOT_FOUND,
  },
  // Calls
  {
    method: 'GET',
    pattern: '/calls',
    handle: ({ world, query, viewerId }) =>
      ok(
        page(
          world.callsOf(viewerId).map((call) => world.callJson(call, viewerId)),
          query,
        ),
      ),
  },
  {
    method: 'POST',
    pattern: '/calls',
    handle: async ({ world, body, viewerId, emit, origin, reachedAt }) => {
      const calleeId = text(body, 'calleeId') ?? '';
      if (!world.users.has(calleeId))
        return failure(404, 'Foydalanuvchi topilmadi', 'USER_NOT_FOUND');
      const kind = text(body, 'kind') === 'VIDEO' ? 'VIDEO' : 'AUDIO';
      const call = startPersonCall(
        { world, viewerId, emit },
        calleeId,
        kind,
        text(body, 'idempotencyKey'),
      );
      await holdStartAnswer(world);
      return ok({
        call: world.callJson(call, viewerId),
        media: mediaGrant({ world, origin, reachedAt, viewerId }, call.id),
      });
    },
  },
  {
    method: 'GET',
    pattern: '/calls/group/conversations/:conversationId',
    handle: (context) => (conversationOf(context) ? ok({ call: null }) : NOT_FOUND),
  },
  {
    method: 'GET',
    pattern: '/calls/:callId',
    handle: (context) => {
      const call = callOf(context);
      return call ? ok({ call: context.world.callJson(call, context.viewerId) }) : NOT_FOUND;
    },
  },
  {
    method: 'POST',
    pattern: '/calls/:callId/accept',
    handle: (context) => {
      const call = callOf(context);
      if (!call) return NOT_FOUND;
      if (call.status !== 'RINGING' || call.calleeId !== context.viewerId) {
        return failure(409, "Qo'ng'iroq endi jiringlamayapti", 'CALL_NOT_RINGING');
      }
      call.status = 'ACTIVE';
      call.answeredAt = now();
      call.acceptedDeviceId = text(context.body, 'deviceId') ?? null;
      const { world } = context;
      context.emit('call.accepted', { call: world.callJson(call, call.callerId) }, call.callerId);
      context.emit(
        'call.claimed',
        { callId: call.id, acceptedDeviceId: call.acceptedDeviceId ?? 'unknown' },
        call.calleeId,
      );
      return ok({
        call: world.callJson(call, context.viewerId),
        media: mediaGrant(context, call.id),
      });
    },
  },
  {
    method: 'POST',
    pattern: '/calls/:callId/:action',
    handle: (context) => {
      const call = callOf(context);
      if (!call) return NOT_FOUND;
      const action = context.params.action;
      const endReasons = { decline: 'DECLINED', cancel: 'CANCELLED', hangup: 'COMPLETED' } as const;
      if (action !== 'heartbeat') {
        if (action !== 'decline' && action !== 'cancel' && action !== 'hangup') return NOT_FOUND;
        if (call.status !== 'ENDED') {
          call.status = 'ENDED';
          call.endReason = endReasons[action];
          call.endedAt = now();
          for (const userId of [call.callerId, call.calleeId]) {
            context.emit('call.ended', { call: context.world.callJson(call, userId) }, userId);
          }
        }
      }
      return ok({ call: context.world.callJson(call, context.viewerId) });
    },
  },
  ...CATALOGUE_ROUTES,
  ...SETTINGS_ROUTES,
  ...MESSAGE_ROW_ROUTES,
  ...ADMIN_ROUTES,
];

function matchPattern(pattern: string, path: string): Record<string, string> | null {
  const want = pattern.split('/');
  const have = path.split('/');
  if (want.length !== have.length) return null;
  const params: Record<string, string> = {};
  for (const [index, part] of want.entries()) {
    const actual = have[index] ?? '';
    if (part.startsWith(':')) {
      try {
        params[part.slice(1)] = decodeURIComponent(actual);
      } catch {
        return null;
      }
    } else if (part !== actual) {
      return null;
    }
  }
  return params;
}

export interface RouteMatch {
  readonly route: Route;
  readonly params: Record<string, string>;
}

export function findRoute(method: string, path: string): RouteMatch | null {
  // Privacy first: "/calls/privacy" would otherwise be taken for a call's id.
  for (const route of [
    ...THREAD_ROUTES,
    ...PRIVACY_ROUTES,
    ...GROUP_CALL_ROUTES,
    // Before "/chat/conversations/:conversationId", which "discover" would match.
    ...NEW_CONVERSATION_ROUTES,
    ...ROUTES,
    ...BUSINESS_ROUTES,
    ...DISPATCH_ROUTES,
    ...CONSOLE_ROUTES,
  ]) {
    if (route.method !== method) continue;
    const params = matchPattern(route.pattern, path);
    if (params) return { route, params };
  }
  return null;
}

/** A ringing call to the viewer from `fromUserId`, announced as the service does. */
export function ringViewer(
  world: World,
  emit: ApiContext['emit'],
  fromUserId = 'u-dilnoza',
  kind: 'AUDIO' | 'VIDEO' = 'AUDIO',
) {
  const call = world.startCall(fromUserId, VIEWER_ID, kind);
  const json = world.callJson(call, VIEWER_ID);
  emit('call.incoming', { call: json }, VIEWER_ID);
  return json;
}
