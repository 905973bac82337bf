import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDeviceContext } from '../device-context';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeService,
  type SentRequest,
} from '../fake-service.test-support';
import type { HttpMethod } from '../http';
import { getInstallationId } from '../installation';
import { SchemaValidationError } from '../schema/notation';
import { clearStoredSession, storeSession } from '../session-bridge';
import { messageJson } from '../types/fixtures.test-support';
import * as endpoints from './index';
import { apiPath, PathSegmentError } from './path';
import { SETTINGS_ENDPOINT_CASES } from './settings-cases.test-support';

const BASE_PATH = '/api/v1/development';
const context = await getDeviceContext();
const installationId = await getInstallationId();

const point = { lat: 41.3, lng: 69.2, address: 'Chilonzor 1' };
const video = new File(['v'], 'clip.mp4', { type: 'video/mp4' });
const photo = new File(['p'], 'rasm.png', { type: 'image/png' });
const poster = new Blob(['j'], { type: 'image/jpeg' });

interface EndpointCase {
  readonly name: keyof typeof endpoints;
  readonly call: () => Promise<unknown>;
  readonly method: HttpMethod;
  readonly path: string;
  readonly query?: Record<string, string>;
  /** The JSON body, or the multipart fields (files as "file:" + name); absent: no body. */
  readonly body?: unknown;
  readonly anonymous?: boolean;
}

const e = endpoints;

// Every endpoint of the catalogue: its call, and the request it must send.
const CASES: readonly EndpointCase[] = [
  // Identity and desktop
  {
    name: 'createDesktopPairing',
    call: () => e.createDesktopPairing(),
    method: 'POST',
    path: '/identity/desktop-pairing',
    body: { deviceId: `desktop_${context.platform}_${installationId}`, platform: context.platform },
    anonymous: true,
  },
  {
    name: 'pollDesktopPairing',
    call: () => e.pollDesktopPairing('t1', 'poll-token'),
    method: 'POST',
    path: '/identity/desktop-pairing/poll',
    body: { id: 't1', token: 'poll-token' },
    anonymous: true,
  },
  {
    name: 'getDesktopBootstrap',
    call: () => e.getDesktopBootstrap(),
    method: 'GET',
    path: '/desktop/bootstrap',
    query: { ...context },
  },
  {
    name: 'sendDesktopHeartbeat',
    call: () => e.sendDesktopHeartbeat(),
    method: 'POST',
    path: '/desktop/heartbeat',
    body: context,
  },
  { name: 'logout', call: () => e.logout(), method: 'POST', path: '/identity/logout', body: {} },
  // Users
  {
    name: 'searchUsers',
    call: () => e.searchUsers('aziz'),
    method: 'GET',
    path: '/users/search',
    query: { q: 'aziz', limit: '20' },
  },
  { name: 'getUserProfile', call: () => e.getUserProfile('u1'), method: 'GET', path: '/users/u1' },
  // Conversations
  {
    name: 'listConversations',
    call: () => e.listConversations('unread', { cursor: 'k2', q: '  salom  ' }),
    method: 'GET',
    path: '/chat/conversations',
    query: { filter: 'unread', cursor: 'k2', limit: '40', q: 'salom' },
  },
  {
    name: 'openDmConversation',
    call: () => e.openDmConversation('u2'),
    method: 'POST',
    path: '/chat/conversations/dm',
    body: { userId: 'u2' },
  },
  {
    name: 'createConversation',
    call: () =>
      e.createConversation({ type: 'GROUP', title: 'Oila', topic: '', memberIds: ['u2', 'u3'] }),
    method: 'POST',
    path: '/chat/conversations',
    body: { type: 'GROUP', title: 'Oila', memberIds: ['u2', 'u3'] },
  },
  {
    name: 'listDiscoverConversations',
    call: () => e.listDiscoverConversations('k'),
    method: 'GET',
    path: '/chat/conversations/discover',
    query: { scope: 'global', limit: '12', cursor: 'k' },
  },
  {
    name: 'joinConversation',
    call: () => e.joinConversation('c1'),
    method: 'POST',
    path: '/chat/conversations/join',
    body: { conversationId: 'c1' },
  },
  {
    name: 'getConversation',
    call: () => e.getConversation('c1'),
    method: 'GET',
    path: '/chat/conversations/c1',
  },
  {
    name: 'openSavedConversation',
    call: () => e.openSavedConversation(),
    method: 'POST',
    path: '/chat/conversations/saved',
    body: {},
  },
  {
    name: 'listConversationMembers',
    call: () => e.listConversationMembers('c1', null),
    method: 'GET',
    path: '/chat/conversations/c1/members',
    query: { limit: '40' },
  },
  {
    name: 'addConversationMembers',
    call: () => e.addConversationMembers('c1', ['u2']),
    method: 'POST',
    path: '/chat/conversations/c1/members',
    body: { userIds: ['u2'] },
  },
  {
    name: 'setConversationMemberRole',
    call: () => e.setConversationMemberRole('c1', 'u2', 'ADMIN'),
    method: 'PATCH',
    path: '/chat/conversations/c1/members/u2',
    body: { role: 'ADMIN' },
  },
  {
    name: 'removeConversationMember',
    call: () => e.removeConversationMember('c1', 'u2'),
    method: 'DELETE',
    path: '/chat/conversations/c1/members/u2',
  },
  {
    name: 'getUnreadCounts',
    call: () => e.getUnreadCounts(),
    method: 'GET',
    path: '/chat/conversations/unread',
  },
  {
    name: 'markConversationRead',
    call: () => e.markConversationRead('c1', '42'),
    method: 'POST',
    path: '/chat/conversations/c1/read',
    body: { seq: '42' },
  },
  {
    name: 'sendTyping',
    call: () => e.sendTyping('c1'),
    method: 'POST',
    path: '/chat/conversations/c1/typing',
    body: {},
  },
  {
    name: 'getPresence',
    call: () => e.getPresence(['u1', 'u2']),
    method: 'GET',
    path: '/chat/presence',
    query: { userIds: 'u1,u2' },
  },
  {
    name: 'setConversationPinned',
    call: () => e.setConversationPinned('c1', true),
    method: 'PUT',
    path: '/chat/conversations/c1/pin',
  },
  {
    name: 'setConversationArchived',
    call: () => e.setConversationArchived('c1', false),
    method: 'DELETE',
    path: '/chat/conversations/c1/archive',
  },
  {
    name: 'setConversationMuted',
    call: () => e.setConversationMuted('c1', true),
    method: 'POST',
    path: '/chat/conversations/c1/mute',
    body: { level: 'NONE' },
  },
  {
    name: 'acceptConversation',
    call: () => e.acceptConversation('c1'),
    method: 'POST',
    path: '/chat/conversations/c1/accept',
    body: {},
  },
  {
    name: 'declineConversation',
    call: () => e.declineConversation('c1'),
    method: 'POST',
    path: '/chat/conversations/c1/decline',
    body: {},
  },
  {
    name: 'leaveConversation',
    call: () => e.leaveConversation('c1'),
    method: 'POST',
    path: '/chat/conversations/c1/leave',
    body: {},
  },
  {
    name: 'deleteConversation',
    call: () => e.deleteConversation('c1'),
    method: 'POST',
    path: '/chat/conversations/c1/delete',
    body: { forEveryone: false },
  },
  {
    name: 'assignConversation',
    call: () => e.assignConversation('c1', null),
    method: 'POST',
    path: '/chat/conversations/c1/assign',
    body: { userId: null },
  },
  {
    name: 'setConversationStatus',
    call: () => e.setConversationStatus('c1', 'RESOLVED'),
    method: 'POST',
    path: '/chat/conversations/c1/status',
    body: { status: 'RESOLVED' },
  },
  {
    name: 'listConversationMedia',
    call: () => e.listConversationMedia('c1', 'k'),
    method: 'GET',
    path: '/chat/conversations/c1/media',
    query: { cursor: 'k' },
  },
  // Messages
  {
    name: 'listMessages',
    call: () => e.listMessages('c1'),
    method: 'GET',
    path: '/chat/conversations/c1/messages',
    query: { limit: '50' },
  },
  {
    name: 'getMessageLinkPreviews',
    call: () => e.getMessageLinkPreviews({ id: 'm1', conversationId: 'c1', seq: '42' }),
    method: 'GET',
    path: '/chat/conversations/c1/messages',
    query: { afterSeq: '41', limit: '1' },
  },
  {
    name: 'searchMessages',
    call: () => e.searchMessages('c1', 'salom', 'media', '90'),
    method: 'GET',
    path: '/chat/conversations/c1/messages/search',
    query: { q: 'salom', scope: 'media', beforeSeq: '90' },
  },
  {
    name: 'getMessageContext',
    call: () => e.getMessageContext('m1'),
    method: 'GET',
    path: '/chat/messages/m1/context',
  },
  {
    name: 'sendMessage',
    call: () =>
      e.sendMessage('c1', {
        body: 'Salom',
        clientNonce: 'n1',
        replyToId: null,
        mediaIds: [],
        format: null,
        threadRootId: 'm0',
      }),
    method: 'POST',
    path: '/chat/conversations/c1/messages',
    body: { body: 'Salom', clientNonce: 'n1', threadRootId: 'm0' },
  },
  {
    name: 'getMessageThread',
    call: () => e.getMessageThread('m0', '12'),
    method: 'GET',
    path: '/chat/messages/m0/thread',
    query: { afterSeq: '12', limit: '50' },
  },
  {
    name: 'listPinnedMessages',
    call: () => e.listPinnedMessages('c1'),
    method: 'GET',
    path: '/chat/conversations/c1/pins',
  },
  {
    name: 'setMessagePinned',
    call: () => e.setMessagePinned('m1', false),
    method: 'DELETE',
    path: '/chat/messages/m1/pin',
  },
  {
    name: 'reportMessage',
    call: () => e.reportMessage('m1', 'SPAM', 'Reklama'),
    method: 'POST',
    path: '/chat/messages/m1/report',
    body: { reason: 'SPAM', description: 'Reklama' },
  },
  {
    name: 'listShareTargets',
    call: () => e.listShareTargets(),
    method: 'GET',
    path: '/chat/share/targets',
    query: { q: '', limit: '30' },
  },
  {
    name: 'shareMessage',
    call: () => e.shareMessage('m1', 'c2'),
    method: 'POST',
    path: '/chat/share',
    body: { forwardMessageId: 'm1', conversationIds: ['c2'] },
  },
  {
    name: 'editMessage',
    call: () => e.editMessage('m1', 'Yangi', null),
    method: 'PATCH',
    path: '/chat/messages/m1',
    body: { body: 'Yangi' },
  },
  {
    name: 'deleteMessage',
    call: () => e.deleteMessage('m1'),
    method: 'DELETE',
    path: '/chat/messages/m1',
  },
  {
    name: 'setMessageReaction',
    call: () => e.setMessageReaction('m1', '👍', true),
    method: 'POST',
    path: '/chat/messages/m1/reactions',
    body: { emoji: '👍' },
  },
  // Media
  {
    name: 'uploadMedia',
    call: () => e.uploadMedia(photo),
    method: 'POST',
    path: '/media/uploads',
    body: { file: 'file:rasm.png' },
  },
  {
    name: 'createVideoUpload',
    call: () =>
      e.createVideoUpload({
        clientNonce: 'n1',
        byteSize: 1000,
        durationMs: 5000,
        width: 720,
        height: 1280,
      }),
    method: 'POST',
    path: '/media/video-uploads',
    body: { clientNonce: 'n1', byteSize: 1000, durationMs: 5000, width: 720, height: 1280 },
  },
  {
    name: 'completeVideoUpload',
    call: () => e.completeVideoUpload('a1', poster, { durationMs: 5000, width: 720, height: 1280 }),
    method: 'POST',
    path: '/media/video-uploads/a1/complete',
    body: { poster: 'file:poster.jpg', durationMs: '5000', width: '720', height: '1280' },
  },
  { name: 'deleteMedia', call: () => e.deleteMedia('a1'), method: 'DELETE', path: '/media/a1' },
  // Activity notifications
  {
    name: 'listNotifications',
    call: () => e.listNotifications('k'),
    method: 'GET',
    path: '/notifications',
    query: { cursor: 'k', limit: '40' },
  },
  {
    name: 'markNotificationsRead',
    call: () => e.markNotificationsRead(),
    method: 'PATCH',
    path: '/notifications/read',
    body: {},
  },
  // Calls
  {
    name: 'listCalls',
    call: () => e.listCalls(),
    method: 'GET',
    path: '/calls',
    query: { limit: '40' },
  },
  { name: 'getCall', call: () => e.getCall('k1'), method: 'GET', path: '/calls/k1' },
  {
    name: 'startCall',
    call: () => e.startCall({ calleeId: 'u2', kind: 'VIDEO', idempotencyKey: 'i1' }),
    method: 'POST',
    path: '/calls',
    body: { calleeId: 'u2', kind: 'VIDEO', idempotencyKey: 'i1' },
  },
  {
    name: 'acceptCall',
    call: () => e.acceptCall('k1'),
    method: 'POST',
    path: '/calls/k1/accept',
    body: { deviceId: installationId },
  },
  {
    name: 'sendCallAction',
    call: () => e.sendCallAction('k1', 'hangup'),
    method: 'POST',
    path: '/calls/k1/hangup',
    body: {},
  },
  {
    name: 'getConversationGroupCall',
    call: () => e.getConversationGroupCall('c1'),
    method: 'GET',
    path: '/calls/group/conversations/c1',
  },
  {
    name: 'startGroupCall',
    call: () => e.startGroupCall('c1', 'AUDIO'),
    method: 'POST',
    path: '/calls/group/conversations/c1',
    body: { kind: 'AUDIO' },
  },
  {
    name: 'joinGroupCall',
    call: () => e.joinGroupCall('g1'),
    method: 'POST',
    path: '/calls/group/g1/join',
    body: {},
  },
  {
    name: 'sendGroupCallAction',
    call: () => e.sendGroupCallAction('g1', 'leave'),
    method: 'POST',
    path: '/calls/group/g1/leave',
    body: {},
  },
  {
    name: 'setGroupCallHandRaised',
    call: () => e.setGroupCallHandRaised('g1', true),
    method: 'POST',
    path: '/calls/group/g1/hand',
    body: { raised: true },
  },
  // Businesses, appointments and queue
  {
    name: 'listMyBusinesses',
    call: () => e.listMyBusinesses(),
    method: 'GET',
    path: '/businesses/mine',
  },
  {
    name: 'listBusinessCategories',
    call: () => e.listBusinessCategories(),
    method: 'GET',
    path: '/businesses/categories',
  },
  {
    name: 'listBusinesses',
    call: () => e.listBusinesses({ q: 'non', categoryId: 'food', openNow: true }),
    method: 'GET',
    path: '/businesses',
    query: { q: 'non', categoryId: 'food', openNow: 'true', sort: 'popular', limit: '24' },
  },
  {
    name: 'getManagedBusiness',
    call: () => e.getManagedBusiness('b1'),
    method: 'GET',
    path: '/businesses/b1/manage',
  },
  {
    name: 'createBusiness',
    call: () =>
      e.createBusiness({
        name: '  Non uyi ',
        categoryId: 'food',
        description: '',
        address: 'Chilonzor',
        phone: '+998 (90) 123-45-67',
      }),
    method: 'POST',
    path: '/businesses',
    body: { name: 'Non uyi', categoryId: 'food', address: 'Chilonzor', phone: '998901234567' },
  },
  {
    name: 'updateBusiness',
    call: () => e.updateBusiness('b1', { mediaIds: ['m2', 'm1'] }),
    method: 'PATCH',
    path: '/businesses/b1',
    body: { mediaIds: ['m2', 'm1'] },
  },
  {
    name: 'setBusinessOpen',
    call: () => e.setBusinessOpen('b1', false),
    method: 'PUT',
    path: '/businesses/b1/open',
    body: { isOpen: false },
  },
  {
    name: 'setBusinessHours',
    call: () =>
      e.setBusinessHours('b1', [
        { dayOfWeek: 1, opensAtMinutes: 540, closesAtMinutes: 1080, isClosed: false },
      ]),
    method: 'PUT',
    path: '/businesses/b1/hours',
    body: {
      hours: [{ dayOfWeek: 1, opensAtMinutes: 540, closesAtMinutes: 1080, isClosed: false }],
    },
  },
  {
    name: 'createBusinessService',
    call: () =>
      e.createBusinessService('b1', {
        name: 'Soch olish',
        description: '',
        durationMin: 30,
        priceTiyin: null,
      }),
    method: 'POST',
    path: '/businesses/b1/services',
    body: { name: 'Soch olish', description: '', durationMin: 30, priceType: 'ON_REQUEST' },
  },
  {
    name: 'updateBusinessService',
    call: () =>
      e.updateBusinessService('b1', 's1', {
        name: 'Soch olish',
        description: 'Qisqa',
        durationMin: 30,
        priceTiyin: null,
      }),
    method: 'PATCH',
    path: '/businesses/b1/services/s1',
    body: {
      name: 'Soch olish',
      description: 'Qisqa',
      durationMin: 30,
      priceType: 'ON_REQUEST',
      priceTiyin: null,
    },
  },
  {
    name: 'deleteBusinessService',
    call: () => e.deleteBusinessService('b1', 's1'),
    method: 'DELETE',
    path: '/businesses/b1/services/s1',
  },
  {
    name: 'createBusinessStaffMember',
    call: () =>
      e.createBusinessStaffMember('b1', {
        displayName: 'Olim',
        title: 'Usta',
        isBookable: true,
        serviceIds: ['s1'],
      }),
    method: 'POST',
    path: '/businesses/b1/staff',
    body: { displayName: 'Olim', title: 'Usta', isBookable: true, serviceIds: ['s1'] },
  },
  {
    name: 'updateBusinessStaffMember',
    call: () => e.updateBusinessStaffMember('b1', 'st1', { isActive: true, isBookable: false }),
    method: 'PATCH',
    path: '/businesses/b1/staff/st1',
    body: { isActive: true, isBookable: false },
  },
  {
    name: 'deleteBusinessStaffMember',
    call: () => e.deleteBusinessStaffMember('b1', 'st1'),
    method: 'DELETE',
    path: '/businesses/b1/staff/st1',
  },
  {
    name: 'listAppointments',
    call: () => e.listAppointments({ businessId: 'b1', date: '2024-03-01' }),
    method: 'GET',
    path: '/appointments',
    query: { role: 'business', businessId: 'b1', date: '2024-03-01', limit: '50' },
  },
  {
    name: 'sendAppointmentAction',
    call: () => e.sendAppointmentAction('ap1', 'no_show'),
    method: 'POST',
    path: '/appointments/ap1/no-show',
    body: {},
  },
  {
    name: 'getBusinessAvailability',
    call: () => e.getBusinessAvailability('b1', { date: '2024-03-01', serviceId: 's1' }),
    method: 'GET',
    path: '/businesses/b1/availability',
    query: { date: '2024-03-01', serviceId: 's1' },
  },
  {
    name: 'createAppointment',
    call: () =>
      e.createAppointment('b1', {
        customerName: 'Olim',
        customerPhone: '998901112233',
        staffId: 'st1',
        note: '',
        startsAt: '2024-03-01T09:00:00Z',
      }),
    method: 'POST',
    path: '/businesses/b1/appointments',
    body: {
      customerName: 'Olim',
      customerPhone: '998901112233',
      staffId: 'st1',
      startsAt: '2024-03-01T09:00:00Z',
    },
  },
  {
    name: 'getBusinessQueue',
    call: () => e.getBusinessQueue('b1', '2024-03-01'),
    method: 'GET',
    path: '/businesses/b1/queue',
    query: { date: '2024-03-01' },
  },
  {
    name: 'createQueueTicket',
    call: () =>
      e.createQueueTicket('b1', {
        customerName: 'Olim',
        customerPhone: '998901112233',
        note: 'Tez',
      }),
    method: 'POST',
    path: '/businesses/b1/queue',
    body: { customerName: 'Olim', customerPhone: '998901112233', note: 'Tez' },
  },
  {
    name: 'callNextInQueue',
    call: () => e.callNextInQueue('b1', '2024-03-01'),
    method: 'POST',
    path: '/businesses/b1/queue/next',
    query: { date: '2024-03-01' },
  },
  {
    name: 'setBusinessQueueOpen',
    call: () => e.setBusinessQueueOpen('b1', true, '2024-03-01'),
    method: 'PUT',
    path: '/businesses/b1/queue/open',
    body: { isOpen: true, date: '2024-03-01' },
  },
  // Operations
  {
    name: 'getDeliveryDashboard',
    call: () => e.getDeliveryDashboard({ filter: 'ALL', search: 'D-1' }),
    method: 'GET',
    path: '/operations/delivery/dashboard',
    query: { filter: 'ALL', search: 'D-1', limit: '50' },
  },
  {
    name: 'getDeliveryOrder',
    call: () => e.getDeliveryOrder('d1'),
    method: 'GET',
    path: '/operations/delivery/orders/d1',
  },
  {
    name: 'createDeliveryOrder',
    call: () =>
      e.createDeliveryOrder({
        callerPhone: '998901112233',
        pickup: point,
        dropoff: point,
        recipientName: 'Olim',
        recipientPhone: '998901112233',
      }),
    method: 'POST',
    path: '/operations/delivery/orders',
    body: {
      callerPhone: '998901112233',
      pickup: point,
      dropoff: point,
      recipientName: 'Olim',
      recipientPhone: '998901112233',
    },
  },
  {
    name: 'assignDeliveryOrder',
    call: () => e.assignDeliveryOrder('d1', 'cr1'),
    method: 'POST',
    path: '/operations/delivery/orders/d1/assign',
    body: { driverId: 'cr1' },
  },
  {
    name: 'releaseDeliveryOrder',
    call: () => e.releaseDeliveryOrder('d1'),
    method: 'POST',
    path: '/operations/delivery/orders/d1/release',
    body: {},
  },
  {
    name: 'redispatchDeliveryOrder',
    call: () => e.redispatchDeliveryOrder('d1'),
    method: 'POST',
    path: '/operations/delivery/orders/d1/redispatch',
    body: {},
  },
  {
    name: 'updateDeliveryOrderIssue',
    call: () => e.updateDeliveryOrderIssue('d1', 'i1', { status: 'RESOLVED', notes: 'Hal' }),
    method: 'PATCH',
    path: '/operations/delivery/orders/d1/issues/i1',
    body: { status: 'RESOLVED', notes: 'Hal' },
  },
  {
    name: 'getTaxiDashboard',
    call: () => e.getTaxiDashboard({ filter: 'LIVE', status: 'SEARCHING', cursor: 'k' }),
    method: 'GET',
    path: '/operations/taxi/dashboard',
    query: { filter: 'LIVE', status: 'SEARCHING', cursor: 'k', limit: '50' },
  },
  {
    name: 'getTaxiTrip',
    call: () => e.getTaxiTrip('t1'),
    method: 'GET',
    path: '/operations/taxi/trips/t1',
  },
  {
    name: 'createTaxiTrip',
    call: () => e.createTaxiTrip({ callerPhone: '998901112233', pickup: point }),
    method: 'POST',
    path: '/operations/taxi/trips',
    body: { callerPhone: '998901112233', pickup: point },
  },
  {
    name: 'listDispatcherCallers',
    call: () => e.listDispatcherCallers('99890'),
    method: 'GET',
    path: '/operations/dispatcher/callers',
    query: { phone: '99890' },
  },
  {
    name: 'listDispatcherPlaces',
    call: () => e.listDispatcherPlaces('bozor'),
    method: 'GET',
    path: '/operations/dispatcher/places',
    query: { search: 'bozor' },
  },
  {
    name: 'createDispatcherPlace',
    call: () => e.createDispatcherPlace({ name: 'Bozor', point }),
    method: 'POST',
    path: '/operations/dispatcher/places',
    body: { name: 'Bozor', point },
  },
  {
    name: 'deleteDispatcherPlace',
    call: () => e.deleteDispatcherPlace('p1'),
    method: 'DELETE',
    path: '/operations/dispatcher/places/p1',
  },
  {
    name: 'assignTaxiTrip',
    call: () => e.assignTaxiTrip('t1', 'dr1'),
    method: 'POST',
    path: '/operations/taxi/trips/t1/assign',
    body: { driverId: 'dr1' },
  },
  {
    name: 'releaseTaxiTrip',
    call: () => e.releaseTaxiTrip('t1'),
    method: 'POST',
    path: '/operations/taxi/trips/t1/release',
    body: {},
  },
  {
    name: 'redispatchTaxiTrip',
    call: () => e.redispatchTaxiTrip('t1'),
    method: 'POST',
    path: '/operations/taxi/trips/t1/redispatch',
    body: {},
  },
  {
    name: 'advanceTaxiTrip',
    call: () => e.advanceTaxiTrip('t1', 'NO_SHOW'),
    method: 'POST',
    path: '/operations/taxi/trips/t1/advance',
    body: { status: 'NO_SHOW' },
  },
  {
    name: 'cancelTaxiTrip',
    call: () => e.cancelTaxiTrip('t1', 'Mijoz voz kechdi'),
    method: 'POST',
    path: '/operations/taxi/trips/t1/cancel',
    body: { note: 'Mijoz voz kechdi' },
  },
  {
    name: 'updateTaxiTripIssue',
    call: () => e.updateTaxiTripIssue('t1', 'i1', { status: 'DISMISSED' }),
    method: 'PATCH',
    path: '/operations/taxi/trips/t1/issues/i1',
    body: { status: 'DISMISSED' },
  },
  {
    name: 'setTaxiDriverOffline',
    call: () => e.setTaxiDriverOffline('dr1'),
    method: 'POST',
    path: '/operations/taxi/drivers/dr1/offline',
    body: {},
  },
  // Food venues
  {
    name: 'listMyFoodVenues',
    call: () => e.listMyFoodVenues(),
    method: 'GET',
    path: '/food/venues/mine',
  },
  {
    name: 'setFoodVenueAccepting',
    call: () => e.setFoodVenueAccepting('b1', { isAcceptingOrders: false }),
    method: 'PUT',
    path: '/food/venues/b1/accepting',
    body: { isAcceptingOrders: false },
  },
  {
    name: 'updateFoodVenue',
    call: () =>
      e.updateFoodVenue('b1', { isListed: true, acceptsDelivery: true, acceptsPickup: true }),
    method: 'PUT',
    path: '/food/venues/b1',
    body: { isListed: true, acceptsDelivery: true, acceptsPickup: true },
  },
  {
    name: 'getFoodVenueMenu',
    call: () => e.getFoodVenueMenu('b1'),
    method: 'GET',
    path: '/food/venues/b1/menu',
    query: { includeUnavailable: 'true' },
  },
  {
    name: 'createFoodMenuItem',
    call: () => e.createFoodMenuItem('b1', { name: 'Osh', section: 'Taomlar', priceSom: 35000.5 }),
    method: 'POST',
    path: '/food/venues/b1/menu',
    body: { name: 'Osh', section: 'Taomlar', priceTiyin: 3500050, isAvailable: true },
  },
  {
    name: 'setFoodMenuItemStock',
    call: () => e.setFoodMenuItemStock('b1', 'mi1', { inStock: false }),
    method: 'PUT',
    path: '/food/venues/b1/menu/mi1/stock',
    body: { inStock: false },
  },
  {
    name: 'listFoodVenueOrders',
    call: () => e.listFoodVenueOrders('b1', ['PENDING', 'ACCEPTED']),
    method: 'GET',
    path: '/food/venues/b1/orders',
    query: { status: 'PENDING,ACCEPTED', limit: '60' },
  },
  {
    name: 'sendFoodOrderAction',
    call: () => e.sendFoodOrderAction('o1', 'start'),
    method: 'POST',
    path: '/food/orders/o1/preparing',
    body: {},
  },
  // Feed posts
  {
    name: 'listFeedPosts',
    call: () => e.listFeedPosts('explore', 'k', ['VIDEO']),
    method: 'GET',
    path: '/posts/feed/explore',
    query: { cursor: 'k', limit: '24', types: 'VIDEO' },
  },
  {
    name: 'createPost',
    call: () =>
      e.createPost(
        {
          body: '  Salom  ',
          media: [
            { id: 'v1', kind: 'VIDEO' },
            { id: 'p1', kind: 'IMAGE' },
          ],
          visibility: 'FOLLOWERS',
        },
        'n1',
      ),
    method: 'POST',
    path: '/posts',
    body: {
      body: 'Salom',
      mediaIds: ['v1', 'p1'],
      type: 'VIDEO',
      visibility: 'FOLLOWERS',
      clientNonce: 'n1',
    },
  },
  {
    name: 'votePostPoll',
    call: () => e.votePostPoll('po1', ['o1', 'o2']),
    method: 'POST',
    path: '/posts/po1/poll/vote',
    body: { optionIds: ['o1', 'o2'] },
  },
  {
    name: 'retractPostPollVote',
    call: () => e.retractPostPollVote('po1'),
    method: 'DELETE',
    path: '/posts/po1/poll/vote',
  },
  {
    name: 'closePostPoll',
    call: () => e.closePostPoll('po1'),
    method: 'POST',
    path: '/posts/po1/poll/close',
    body: {},
  },
  {
    name: 'listPostPollVoters',
    call: () => e.listPostPollVoters('po1', 'o1'),
    method: 'GET',
    path: '/posts/po1/poll/voters',
    query: { optionId: 'o1', limit: '30' },
  },
  {
    name: 'setPostLiked',
    call: () => e.setPostLiked('po1', false),
    method: 'DELETE',
    path: '/posts/po1/like',
  },
  { name: 'deletePost', call: () => e.deletePost('po1'), method: 'DELETE', path: '/posts/po1' },
  {
    name: 'recordPostViews',
    call: () => e.recordPostViews(['po1', 'po2']),
    method: 'POST',
    path: '/posts/views',
    body: { postIds: ['po1', 'po2'] },
  },
  {
    name: 'sharePost',
    call: () => e.sharePost('po1'),
    method: 'POST',
    path: '/posts/po1/share',
  },
  {
    name: 'listPostComments',
    call: () => e.listPostComments('po1', 'k'),
    method: 'GET',
    path: '/posts/po1/comments',
    query: { cursor: 'k', limit: '30' },
  },
  {
    name: 'createPostComment',
    call: () => e.createPostComment('po1', 'Zo‘r'),
    method: 'POST',
    path: '/posts/po1/comments',
    body: { body: 'Zo‘r' },
  },
  // Listings
  {
    name: 'listMarketplaceListings',
    call: () => e.listMarketplaceListings({ q: 'velosiped' }),
    method: 'GET',
    path: '/marketplace/listings',
    query: { q: 'velosiped', sort: 'recommended', limit: '30' },
  },
  {
    name: 'listRentalListings',
    call: () => e.listRentalListings({ cursor: 'k' }),
    method: 'GET',
    path: '/rental/listings',
    query: { cursor: 'k', sort: 'recommended', limit: '30' },
  },
  ...SETTINGS_ENDPOINT_CASES,
];

/** What a request carried: its JSON, or its multipart fields with files by name. */
function sentBody(request: SentRequest | undefined): unknown {
  if (request === undefined || request.body === null) return undefined;
  if (typeof request.body === 'string') return JSON.parse(request.body) as unknown;
  const fields: Record<string, string> = {};
  for (const [name, value] of request.body.entries()) {
    fields[name] = typeof value === 'string' ? value : `file:${value.name}`;
  }
  return fields;
}

function sentPath(request: SentRequest | undefined): string {
  return new URL(request?.url ?? 'http://none').pathname.slice(BASE_PATH.length);
}

function sentQuery(request: SentRequest | undefined): Record<string, string> {
  return Object.fromEntries(new URL(request?.url ?? 'http://none').searchParams);
}

let service: FakeService;

beforeEach(async () => {
  service = installFakeService(() => json(500, { message: 'Kutilgan xato' }));
  await storeSession({
    accessToken: 'access',
    refreshToken: 'refresh',
    expiresIn: 900,
    refreshExpiresAt: null,
  });
});

afterEach(async () => {
  vi.unstubAllGlobals();
  await clearStoredSession();
});

describe('endpoint catalogue', () => {
  it.each(CASES)('$name sends $method $path', async (endpoint) => {
    await endpoint.call().catch(() => undefined);
    const [request] = service.requests;
    expect(request?.method).toBe(endpoint.method);
    expect(sentPath(request)).toBe(endpoint.path);
    expect(sentQuery(request)).toEqual(endpoint.query ?? {});
    expect(sentBody(request)).toEqual(endpoint.body);
    const hasJsonBody = typeof request?.body === 'string';
    expect(request?.headers.get('Content-Type') ?? null).toBe(
      hasJsonBody ? 'application/json' : null,
    );
    expect(request?.headers.get('Authorization') ?? null).toBe(
      endpoint.anonymous === true ? null : 'Bearer access',
    );
  });

  it('covers every endpoint function', () => {
    const elsewhere = ['putVideoUpload', 'videoUploadFailedText', 'PathSegmentError'];
    const functions = Object.entries(endpoints)
      .filter(([, value]) => typeof value === 'function')
      .map(([name]) => name)
      .filter((name) => !elsewhere.includes(name));
    expect(CASES.map((endpoint) => endpoint.name).sort()).toEqual(functions.sort());
  });
});

describe('path parameters', () => {
  it.each([
    ['../x', '..%2Fx'],
    ['a/b', 'a%2Fb'],
    ['a?b#c', 'a%3Fb%23c'],
    ['%2F', '%252F'],
    ['👍', '%F0%9F%91%8D'],
    ['u 1', 'u%201'],
  ])('%j stays inside its one segment', async (id, segment) => {
    await e.getUserProfile(id).catch(() => undefined);
    expect(sentPath(service.requests[0])).toBe(`/users/${segment}`);
    expect(decodeURIComponent(sentPath(service.requests[0]).slice('/users/'.length))).toBe(id);
  });

  it.each(['', '.', '..'])('%j is refused without a request', async (id) => {
    await expect(e.getConversation(id)).rejects.toBeInstanceOf(PathSegmentError);
    expect(() => apiPath`/x/${id}`).toThrow(PathSegmentError);
    expect(service.requests).toHaveLength(0);
  });

  it('escapes the emoji of a removed reaction and sends an added one in the body', async () => {
    await e.setMessageReaction('m1', '👍', false).catch(() => undefined);
    expect(service.requests[0]?.method).toBe('DELETE');
    expect(sentPath(service.requests[0])).toBe('/chat/messages/m1/reactions/%F0%9F%91%8D');
    expect(service.requests[0]?.body).toBeNull();
  });
});

describe('request bodies chosen by the input', () => {
  async function bodyOf(call: () => Promise<unknown>): Promise<unknown> {
    await call().catch(() => undefined);
    return sentBody(service.requests.at(-1));
  }

  it('creates a public channel with its slug in lower case, a private one without', async () => {
    const channel = {
      type: 'CHANNEL' as const,
      title: 'Yangiliklar',
      topic: 'Kun',
      slug: 'Tavlo_News',
    };
    await expect(
      bodyOf(() => e.createConversation({ ...channel, isPublic: true })),
    ).resolves.toEqual({ ...channel, isPublic: true, slug: 'tavlo_news' });
    await expect(
      bodyOf(() => e.createConversation({ ...channel, type: 'CHANNEL', isPublic: false })),
    ).resolves.toEqual({ type: 'CHANNEL', title: 'Yangiliklar', topic: 'Kun', isPublic: false });
  });

  it.each([
    ['accept without a time', 'accept', {}, 'accept', { prepTimeMinutes: 25 }],
    ['accept with a time', 'accept', { prepTimeMinutes: 40 }, 'accept', { prepTimeMinutes: 40 }],
    [
      'reject with a reason',
      'reject',
      { reasonId: 'r1', note: 'Yopildi' },
      'reject',
      { reasonId: 'r1', note: 'Yopildi' },
    ],
    ['ready', 'ready', { note: 'x' }, 'ready', {}],
  ])('food order action: %s', async (_, action, details, word, body) => {
    await expect(bodyOf(() => e.sendFoodOrderAction('o1', action, details))).resolves.toEqual(body);
    expect(sentPath(service.requests.at(-1))).toBe(`/food/orders/o1/${word}`);
  });

  it.each([
    [[], 'TEXT'],
    [[{ id: 'p1', kind: 'IMAGE' }], 'PHOTO'],
    [
      [
        { id: 'p1', kind: 'IMAGE' },
        { id: 'v1', kind: 'VIDEO' },
      ],
      'PHOTO',
    ],
  ])('a post with media %j is of type %s', async (media, type) => {
    const body = await bodyOf(() => e.createPost({ body: ' ', media, visibility: 'PUBLIC' }));
    expect(body).toMatchObject({ type, visibility: 'PUBLIC' });
    expect(body).not.toHaveProperty('body');
  });

  it('publishes a poll with a new nonce for every attempt', async () => {
    const poll = {
      body: 'Qaysi?',
      visibility: 'PUBLIC' as const,
      poll: { options: ['A', 'B'], allowsMultipleAnswers: false, isAnonymous: true },
    };
    const first = await bodyOf(() => e.createPost(poll));
    const second = await bodyOf(() => e.createPost(poll));
    expect(first).toMatchObject({ body: 'Qaysi?', type: 'POLL', poll: poll.poll });
    expect(first).toHaveProperty('clientNonce', expect.stringMatching(/^[0-9a-f-]{36}$/));
    expect((first as { clientNonce: string }).clientNonce).not.toBe(
      (second as { clientNonce: string }).clientNonce,
    );
  });

  it('creates a business service with a fixed price', async () => {
    const service = { name: 'Soch', description: 'd', durationMin: 30, priceTiyin: 5000000 };
    await expect(bodyOf(() => e.createBusinessService('b1', service))).resolves.toEqual({
      ...service,
      priceType: 'FIXED',
    });
  });

  it('marks the given notifications read', async () => {
    await expect(bodyOf(() => e.markNotificationsRead(['n1']))).resolves.toEqual({ ids: ['n1'] });
  });
});

describe('endpoints that check their input first', () => {
  it('refuses a conversation search longer than 100 characters without a request', async () => {
    await expect(e.listConversations('all', { q: 'a'.repeat(101) })).rejects.toBeInstanceOf(
      SchemaValidationError,
    );
    expect(service.requests).toHaveLength(0);
    await e.listConversations('all', { q: `  ${'a'.repeat(100)}  ` }).catch(() => undefined);
    expect(sentQuery(service.requests[0]).q).toBe('a'.repeat(100));
  });

  it('refuses a week of hours that breaks its rules without a request', async () => {
    const day = { dayOfWeek: 1, opensAtMinutes: null, closesAtMinutes: 600, isClosed: false };
    await expect(e.setBusinessHours('b1', [day])).rejects.toBeInstanceOf(SchemaValidationError);
    expect(service.requests).toHaveLength(0);
  });
});

describe('endpoint answers', () => {
  it('gives null when nobody waits in the queue', async () => {
    service.answer(() => envelope(null));
    await expect(e.callNextInQueue('b1', '2024-03-01')).resolves.toBeNull();
  });

  it('unwraps a group call answer of null', async () => {
    service.answer(() => envelope({ call: null }));
    await expect(e.getConversationGroupCall('c1')).resolves.toBeNull();
  });

  it('refuses a deletion answered as not deleted', async () => {
    service.answer(() => envelope({ deleted: false }));
    await expect(e.deleteConversation('c1')).rejects.toMatchObject({
      message: 'Server javobi ilova bilan mos emas',
      code: 'INVALID_RESPONSE',
    });
  });

  it('fails a join whose read of the conversation fails, though the join held', async () => {
    service.answer((request) =>
      request.method === 'POST'
        ? envelope({ joined: true })
        : json(404, { message: 'Topilmadi', code: 'NOT_FOUND' }),
    );
    await expect(e.joinConversation('c1')).rejects.toMatchObject({ status: 404 });
    expect(service.requests.map((request) => `${request.method} ${sentPath(request)}`)).toEqual([
      'POST /chat/conversations/join',
      'GET /chat/conversations/c1',
    ]);
  });

  it('fails a join answered as not joined, without reading the conversation', async () => {
    service.answer(() => envelope({ joined: false }));
    await expect(e.joinConversation('c1')).rejects.toMatchObject({
      message: e.JOIN_REFUSED_TEXT,
      code: e.JOIN_REFUSED,
    });
    expect(service.requests.map((request) => request.method)).toEqual(['POST']);
  });

  it('gives nothing from logout', async () => {
    service.answer(() => envelope({ revoked: 1 }));
    await expect(e.logout()).resolves.toBeUndefined();
  });
});

describe('getMessageLinkPreviews', () => {
  const preview = {
    url: 'https://tavlo.uz',
    kind: 'web',
    title: 'Tavlo',
    description: null,
    image: null,
    siteName: 'Tavlo',
  };

  it.each(['0', '12a', '', '-1'])('asks nothing for the sequence %j', async (seq) => {
    await expect(
      e.getMessageLinkPreviews({ id: 'm1', conversationId: 'c1', seq }),
    ).resolves.toEqual([]);
    expect(service.requests).toHaveLength(0);
  });

  it('asks from exactly one before a sequence beyond exact floating point', async () => {
    service.answer(() =>
      envelope({ items: [], hasMore: false, nextBeforeSeq: null, latestSeq: null }),
    );
    await e.getMessageLinkPreviews({ id: 'm1', conversationId: 'c1', seq: '12345678901234567890' });
    expect(sentQuery(service.requests[0]).afterSeq).toBe('12345678901234567889');
  });

  it('gives the previews of the matching message only', async () => {
    const other = { ...messageJson(), id: 'm9', linkPreviews: [preview] };
    const own = { ...messageJson(), id: 'm1', linkPreviews: [{ ...preview, title: 'Own' }] };
    const page = (items: unknown[]) =>
      envelope({ items, hasMore: false, nextBeforeSeq: null, latestSeq: null });
    service.answer(() => page([other]));
    const message = { id: 'm1', conversationId: 'c1', seq: '42' };
    await expect(e.getMessageLinkPreviews(message)).resolves.toEqual([]);
    service.answer(() => page([other, own]));
    await expect(e.getMessageLinkPreviews(message)).resolves.toEqual([
      { ...preview, title: 'Own' },
    ]);
  });
});

describe('shareMessage', () => {
  it.each([
    [
      'delivered elsewhere only',
      { delivered: [{ conversationId: 'c3', messageId: 'x' }], failed: [] },
    ],
    ['failed', { delivered: [], failed: [{ conversationId: 'c2', code: 'BLOCKED' }] }],
  ])('fails with its own text when the message was %s', async (_, answer) => {
    service.answer(() => envelope(answer));
    const failure = await e.shareMessage('m1', 'c2').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).toHaveProperty('message', "Xabarni bu suhbatga yo'naltirib bo'lmadi.");
  });

  it('gives the answer when the target received it', async () => {
    const answer = { delivered: [{ conversationId: 'c2', messageId: 'm5' }], failed: [] };
    service.answer(() => envelope(answer));
    await expect(e.shareMessage('m1', 'c2')).resolves.toEqual(answer);
  });
});

describe('putVideoUpload', () => {
  const ticket = { uploadUrl: 'https://storage.tavlo.uz/up/a1?sig=x' };

  it('puts the bytes as video/mp4 to the ticket URL without the bearer token', async () => {
    service.answer(() => ({ status: 200 }));
    await e.putVideoUpload(ticket, video);
    const [request] = service.requests;
    expect(request?.method).toBe('PUT');
    expect(request?.url).toBe(ticket.uploadUrl);
    expect(request?.headers.get('Content-Type')).toBe('video/mp4');
    expect(request?.headers.get('Authorization')).toBeNull();
  });

  it.each([
    ['without options', undefined],
    ['with options', {}],
  ])('fails a refused put %s with its status', async (_, options) => {
    service.answer(() => ({ status: 403 }));
    await expect(e.putVideoUpload(ticket, video, options)).rejects.toThrow(
      'Video yuklanmadi (403)',
    );
  });

  it('reports progress and fails a broken transfer with its own text', async () => {
    const onProgress = vi.fn();
    service.answer(() => 'network-down');
    await expect(e.putVideoUpload(ticket, video, { onProgress })).rejects.toThrow(
      'Video yuklanmadi. Internetni tekshiring.',
    );
    service.answer(() => ({ status: 201, progress: [[5, 10]] }));
    await e.putVideoUpload(ticket, video, { onProgress });
    expect(onProgress).toHaveBeenCalledWith(5, 10);
  });

  it('is cancelled by its signal, before and during the transfer', async () => {
    const before = new AbortController();
    before.abort();
    await expect(e.putVideoUpload(ticket, video, { signal: before.signal })).rejects.toThrow(
      'Yuklash bekor qilindi',
    );
    expect(service.requests).toHaveLength(0);

    service.answer(() => pending());
    const during = new AbortController();
    const put = e.putVideoUpload(ticket, video, { signal: during.signal });
    during.abort();
    await expect(put).rejects.toThrow('Yuklash bekor qilindi');
  });
});
