// A conversation's files for the files page: pictures with thumbnails, a clip, a recording, a PDF,
// other documents and one file whose link is gone, newest first in cursor pages. The bytes come
// from the media host; the text documents from a route here. A control adds N more, another one
// file with a given link.
import { ok, type Reply } from './reply';
import type { Route } from './route';
import type { ControlContext } from './control-context';
import { MEDIA_PATH } from './media-host';
import type { World } from './world';

const MINUTE_MS = 60_000;
const DAY_MINUTES = 24 * 60;
const PAGE_SIZE = 24;
const DOCUMENT_PATH = '/api/v1/demo/chat/files/';

interface FileItem {
  readonly messageId: string;
  readonly seq: string;
  readonly media: Record<string, unknown>;
  readonly at: string;
}

/** Text documents served by this stand-in, by name. */
const DOCUMENTS: Readonly<Record<string, { readonly type: string; readonly text: string }>> = {
  'narxlar.csv': {
    type: 'text/csv',
    text: 'Mahsulot,Narx\nOlma,12000\nNon,4000\nSut,11000\n',
  },
  'safar-rejasi.txt': {
    type: 'text/plain',
    text: 'Chorvoq safari\nShanba 08:00 — yo‘lga chiqish\nYakshanba 18:00 — qaytish\n',
  },
};

interface Seed {
  readonly kind: string;
  readonly mimeType: string;
  readonly file: string | null;
  readonly thumb?: string;
  readonly onHost?: boolean;
  readonly durationMs?: number;
}

const ROUND: readonly Seed[] = [
  { kind: 'IMAGE', mimeType: 'image/png', file: 'album-1.png', thumb: 'album-1-thumb.jpg' },
  { kind: 'VIDEO', mimeType: 'video/mp4', file: 'clip.mp4', durationMs: 2000 },
  { kind: 'DOCUMENT', mimeType: 'application/pdf', file: 'hujjat.pdf' },
  { kind: 'IMAGE', mimeType: 'image/jpeg', file: 'album-2.jpg', thumb: 'album-2-thumb.jpg' },
  { kind: 'AUDIO', mimeType: 'audio/ogg', file: 'voice.ogg', durationMs: 2000 },
  { kind: 'DOCUMENT', mimeType: 'text/csv', file: 'narxlar.csv', onHost: false },
  { kind: 'IMAGE', mimeType: 'image/png', file: 'album-3.png', thumb: 'album-3-thumb.jpg' },
  { kind: 'DOCUMENT', mimeType: 'text/plain', file: 'safar-rejasi.txt', onHost: false },
  { kind: 'IMAGE', mimeType: 'image/jpeg', file: 'album-4.jpg', thumb: 'album-4-thumb.jpg' },
  { kind: 'VIDEO', mimeType: 'video/webm', file: 'clip.webm', durationMs: 2000 },
  { kind: 'DOCUMENT', mimeType: 'application/zip', file: null },
  { kind: 'IMAGE', mimeType: 'image/png', file: 'album-5.png', thumb: 'album-5-thumb.jpg' },
];

const SEEDED: Readonly<Record<string, number>> = { 'c-oila': 30, 'c-dilnoza': 6 };

const libraries = new WeakMap<World, Map<string, FileItem[]>>();

function link(world: World, seed: Seed, file: string): string {
  return seed.onHost === false
    ? `${world.origin}${DOCUMENT_PATH}${file}`
    : `${world.origin}${MEDIA_PATH}${file}`;
}

function fileItem(world: World, conversationId: string, index: number): FileItem {
  const seed = ROUND[index % ROUND.length];
  if (seed === undefined) throw new Error('no file kinds to draw from');
  const id = `${conversationId}-f${String(index + 1)}`;
  return {
    messageId: `${conversationId}-fm${String(index + 1)}`,
    seq: String(1000 - index),
    at: new Date(Date.now() - (30 + index * DAY_MINUTES * 0.7) * MINUTE_MS).toISOString(),
    media: {
      id,
      kind: seed.kind,
      url: seed.file === null ? null : link(world, seed, seed.file),
      thumbUrl: seed.thumb === undefined ? null : link(world, seed, seed.thumb),
      mimeType: seed.mimeType,
      width: seed.kind === 'IMAGE' ? 640 : null,
      height: seed.kind === 'IMAGE' ? 480 : null,
      durationMs: seed.durationMs ?? null,
    },
  };
}

function library(world: World, conversationId: string): FileItem[] {
  let byConversation = libraries.get(world);
  if (byConversation === undefined) {
    byConversation = new Map();
    libraries.set(world, byConversation);
  }
  let items = byConversation.get(conversationId);
  if (items === undefined) {
    const count = SEEDED[conversationId] ?? 0;
    items = Array.from({ length: count }, (_, index) => fileItem(world, conversationId, index));
    byConversation.set(conversationId, items);
  }
  return items;
}

export const FILES_ROUTES: readonly Route[] = [
  {
    method: 'GET',
    pattern: '/chat/conversations/:conversationId/media',
    handle: ({ world, params, query, viewerId }) => {
      const conversationId = params.conversationId ?? '';
      const conversation = world.conversations.get(conversationId);
      if (!conversation?.memberIds.includes(viewerId)) {
        return { status: 404, body: { message: 'Suhbat topilmadi', code: 'NOT_FOUND' } };
      }
      const items = library(world, conversationId);
      const offset = Number(query.get('cursor') ?? '0') || 0;
      const slice = items.slice(offset, offset + PAGE_SIZE);
      const hasMore = offset + PAGE_SIZE < items.length;
      return ok({ items: slice, nextCursor: hasMore ? String(offset + PAGE_SIZE) : null, hasMore });
    },
  },
  {
    method: 'GET',
    pattern: '/chat/files/:name',
    anonymous: true,
    handle: ({ params }) => {
      const document = DOCUMENTS[params.name ?? ''];
      if (document === undefined) return { status: 404, body: { message: 'Topilmadi' } };
      return { status: 200, raw: document.text, contentType: `${document.type}; charset=utf-8` };
    },
  },
];

export const FILES_CONTROL_ROUTES = [
  {
    method: 'POST',
    path: '/files',
    /** {conversationId?, count?, replace?}: that many more files (or exactly that many), oldest last. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId =
        typeof input.conversationId === 'string' ? input.conversationId : 'c-oila';
      const count = typeof input.count === 'number' ? Math.max(0, Math.floor(input.count)) : 24;
      const items = library(stand.world, conversationId);
      if (input.replace === true) items.length = 0;
      const first = items.length;
      for (let index = first; index < first + count; index += 1) {
        items.push(fileItem(stand.world, conversationId, index));
      }
      return ok({ count: items.length });
    },
  },
  {
    method: 'POST',
    path: '/files/link',
    /** {conversationId?, url, mimeType?}: one document with exactly that link, the newest. */
    handle: ({ stand, input }: ControlContext): Reply => {
      const conversationId =
        typeof input.conversationId === 'string' ? input.conversationId : 'c-oila';
      if (typeof input.url !== 'string') {
        return { status: 400, body: { message: 'url is required' } };
      }
      const mimeType = typeof input.mimeType === 'string' ? input.mimeType : 'application/pdf';
      const items = library(stand.world, conversationId);
      const number = items.length + 1;
      items.unshift({
        messageId: `${conversationId}-link-m${String(number)}`,
        seq: String(2000 + number),
        at: new Date().toISOString(),
        media: {
          id: `${conversationId}-link-f${String(number)}`,
          kind: 'DOCUMENT',
          url: input.url,
          thumbUrl: null,
          mimeType,
          width: null,
          height: null,
          durationMs: null,
        },
      });
      return ok({ count: items.length });
    },
  },
];
