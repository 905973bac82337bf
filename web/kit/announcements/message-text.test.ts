// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isNotifiableMessage, messagePreviewText, messageSenderName } from './message-text';
import { attachment, message, VIEWER_ID } from '../../service/cache-sync/fixtures.test-support';

const STICKER = {
  id: 's1',
  emoji: '🐱',
  format: 'webp',
  url: 'https://media.tavlo.uz/s1.webp',
  thumbUrl: null,
  width: 128,
  height: 128,
  durationMs: null,
  packId: 'p1',
  packSlug: 'mushuk',
  packTitle: { uz: 'Mushuk', ru: 'Кот', en: 'Cat' },
  isInstalled: true,
};
const CALL = {
  callId: 'k1',
  kind: 'AUDIO',
  endReason: null,
  durationSec: null,
  callerId: 'u2',
  calleeId: 'u1',
};
const POST = { id: 'p1', type: 'TEXT', body: null, authorId: null, authorName: null, cover: null };
const LISTING = {
  id: 'l1',
  title: 'Velosiped',
  priceTiyin: 100,
  currency: 'UZS',
  status: 'ACTIVE',
  sellerId: 'u2',
  cover: null,
};

describe('messagePreviewText', () => {
  it.each([
    [
      'the body with white space runs made one space',
      { body: '  Salom\n\n  dunyo\t! ' },
      'Salom dunyo !',
    ],
    ['a body of exactly 140 characters whole', { body: 'a'.repeat(140) }, 'a'.repeat(140)],
    [
      'a body of 200 characters cut to 139 and "…"',
      { body: 'b'.repeat(200) },
      `${'b'.repeat(139)}…`,
    ],
    ['a sticker by its emoji', { body: null, sticker: STICKER }, '🐱 Stiker'],
    ['a sticker without an emoji', { body: '', sticker: { ...STICKER, emoji: '' } }, '✨ Stiker'],
    [
      'a video before any other attachment',
      { body: ' ', attachments: [attachment('IMAGE'), attachment('VIDEO')] },
      'Video yubordi',
    ],
    ['a voice message', { body: null, attachments: [attachment('AUDIO')] }, 'Ovozli xabar yubordi'],
    ['one image', { body: '   ', attachments: [attachment('IMAGE')] }, 'Rasm yubordi'],
    [
      'three attachments of which one is an image',
      {
        body: null,
        attachments: [attachment('FILE', 'a'), attachment('IMAGE', 'b'), attachment('FILE', 'c')],
      },
      '3 ta rasm yubordi',
    ],
    ['a location', { body: null, location: { lat: 41.3, lng: 69.2 } }, 'Joylashuv yubordi'],
    ['a call card', { body: null, call: CALL }, "Qo'ng'iroq"],
    ['a post card', { body: null, postCard: POST }, 'Post ulashdi'],
    ['a listing card', { body: null, listingCard: LISTING }, "E'lon ulashdi"],
    ['anything else', { body: null, attachments: [attachment('FILE')] }, 'Yangi xabar'],
  ])('shows %s', (_case, change, expected) => {
    expect(messagePreviewText(message(change))).toBe(expected);
  });

  it('never cuts a long preview inside a surrogate pair', () => {
    // 138 letters and an emoji: the emoji's two code units are units 139 and 140.
    const body = `${'a'.repeat(138)}😀${'z'.repeat(20)}`;
    const preview = messagePreviewText(message({ body }));

    expect(preview).toBe(`${'a'.repeat(138)}…`);
    // A lone surrogate cannot be encoded.
    expect(() => encodeURIComponent(preview)).not.toThrow();
  });

  it('keeps an emoji that ends right at the cut', () => {
    const body = `${'a'.repeat(137)}😀${'z'.repeat(20)}`;
    expect(messagePreviewText(message({ body }))).toBe(`${'a'.repeat(137)}😀…`);
  });
});

describe('messageSenderName', () => {
  it.each([
    [
      'the business a message was sent as',
      { senderBusiness: { id: 'b1', name: 'Lazzat oshxonasi', slug: null, isVerified: true } },
      'Lazzat oshxonasi',
    ],
    ["the sender's display name", {}, 'Dilnoza'],
    ['"Tavlo" without a sender', { sender: null }, 'Tavlo'],
  ])('is %s', (_case, change, expected) => {
    expect(messageSenderName(message(change))).toBe(expected);
  });
});

describe('isNotifiableMessage', () => {
  it.each([
    ["another user's message", {}, true],
    [
      "the viewer's own message",
      { sender: { id: VIEWER_ID, username: null, displayName: 'Aziz', avatarUrl: null } },
      false,
    ],
    ['a system message', { type: 'SYSTEM', sender: null }, false],
    ['a message without a sender', { sender: null }, true],
  ])('%s: %s', (_case, change, expected) => {
    expect(isNotifiableMessage(message(change), VIEWER_ID)).toBe(expected);
  });
});
