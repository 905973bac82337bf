import { cleanup, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { callCardTitle } from './call-cards';
import { mediaJson, message, renderWithQueries } from './cards.test-support';
import { MessageCards } from './message-cards';

afterEach(cleanup);

function cards(overrides: Record<string, unknown>, own = false) {
  return renderWithQueries(<MessageCards message={message(overrides)} own={own} />).container;
}

const post = {
  id: 'p1',
  type: 'TEXT',
  body: 'Yangi post',
  authorId: 'u2',
  authorName: null,
  cover: null,
};
const listing = {
  id: 'l1',
  title: 'Velosiped',
  priceTiyin: '1234550',
  currency: 'USD',
  status: 'RESERVED',
  sellerId: 'u2',
  cover: null,
};

describe('MessageCards', () => {
  it.each([
    ['a POST_CARD without its card', { type: 'POST_CARD', body: null }, "Post o'chirilgan"],
    ['a LISTING_CARD without its card', { type: 'LISTING_CARD', body: null }, "E'lon o'chirilgan"],
  ])('draws only the missing-content card for %s', (_case, overrides, label) => {
    const container = cards(overrides);
    expect(container.querySelectorAll('.rich-message-card')).toHaveLength(1);
    expect(container.querySelector('.missing-message-card')).toHaveTextContent(
      `${label}Kontent endi mavjud emas`,
    );
  });

  it.each([
    ['a VOICE message with nothing to show', { type: 'VOICE', body: null }, 'XabarOvozli xabar'],
    ['an unknown type', { type: 'POLL', body: null }, 'XabarUshbu turdagi xabar'],
    ['an unknown type with a blank body', { type: 'POLL', body: '  ' }, 'XabarUshbu turdagi xabar'],
  ])('names the type of %s', (_case, overrides, text) => {
    expect(cards(overrides).querySelector('.missing-message-card')).toHaveTextContent(text);
  });

  it.each([
    ['a TEXT message without a body', { type: 'TEXT', body: null }],
    ['an unknown type with a body', { type: 'POLL', body: 'Savol' }],
    [
      'an unknown type with a card',
      { type: 'POLL', body: null, location: { lat: 41.3, lng: 69.2 } },
    ],
  ])('draws no fallback card for %s', (_case, overrides) => {
    expect(cards(overrides).querySelector('.missing-message-card')).toBeNull();
  });

  it('marks a forwarded message with the sender', () => {
    const container = cards({
      forwardedFrom: { senderId: 'u2', senderName: 'Dilnoza', senderUsername: null },
    });
    expect(container.querySelector('.message-forwarded')).toHaveTextContent(
      'Dilnoza dan yuborilgan',
    );
  });

  it('draws the parts in their order', () => {
    const container = cards({
      type: 'TEXT',
      forwardedFrom: { senderId: null, senderName: 'Ali', senderUsername: null },
      location: { lat: 41.311081, lng: 69.240562, label: 'Amir Temur xiyoboni' },
      postCard: post,
      listingCard: listing,
      call: {
        callId: 'c',
        kind: 'AUDIO',
        endReason: 'COMPLETED',
        durationSec: 65,
        callerId: 'a',
        calleeId: 'b',
      },
      tavloAi: { type: 'IMAGE_ACTIONS' },
      attachments: [mediaJson({ kind: 'FILE', mimeType: 'application/pdf' })],
    });
    const order = [...container.querySelectorAll('[class]')]
      .map((element) => element.className)
      .filter((name) =>
        /^(message-forwarded|rich-message-card location.*|shared-message-card.*|call-message-card( .*)?|rich-message-card ai-action.*|message-attachments)$/.test(
          name,
        ),
      );
    expect(order).toEqual([
      'message-forwarded',
      'rich-message-card location-message-card',
      'shared-message-card',
      'shared-message-card listing-message-card',
      'call-message-card',
      'rich-message-card ai-action-message-card',
      'message-attachments',
    ]);
  });

  it('links a place to the map with five decimals', () => {
    const link = cards({ location: { lat: 41.311081, lng: 69.240562 } }).querySelector('a');
    expect(link).toHaveAttribute('href', 'https://www.google.com/maps?q=41.311081%2C69.240562');
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveTextContent('Joylashuv41.31108, 69.24056Xaritada ochish');
  });

  it.each([
    [true, 'Sizning postingiz'],
    [false, 'Post'],
  ])('names a post without an author for own = %s', (own, name) => {
    expect(
      cards({ postCard: post }, own).querySelector('.shared-message-card strong'),
    ).toHaveTextContent(name);
  });

  it('prices a listing in whole som whatever its currency', () => {
    const card = cards({ listingCard: listing }).querySelector('.listing-message-card');
    const price = `${new Intl.NumberFormat('uz-UZ').format(12346)} so'm`;
    const texts = [...(card?.querySelectorAll('span') ?? [])].map((span) => span.textContent);
    expect(texts).toContain(price);
    expect(card?.querySelector('.shared-card-status')).toHaveTextContent('Band');
    expect(card).toHaveTextContent('Velosiped');
  });

  it.each([
    [{ type: 'TESKA_ZUMOR_SETTLEMENT', teskaZumor: { id: 1 } }, 'Hisob-kitob yakunlandi'],
    [{ type: 'TESKA_ZUMOR', teskaZumor: { id: 1 } }, 'Teska Zumor xarajati'],
  ])('draws an expense record', (overrides, title) => {
    expect(cards(overrides).querySelector('.finance-message-card')).toHaveTextContent(
      `${title}Moliyaviy yozuv suhbatga biriktirilgan`,
    );
  });

  it.each([
    [{ type: 'IMAGE_ACTIONS' }, 'Rasm bilan ishlash amallari tayyor'],
    [{ type: 'CHAT' }, "AI so'rovi qabul qilindi"],
    [{}, "AI so'rovi qabul qilindi"],
  ])('draws an assistant action %o', (tavloAi, text) => {
    expect(cards({ tavloAi }).querySelector('.ai-action-message-card')).toHaveTextContent(
      `Tavlo AI${text}`,
    );
  });

  it.each([
    [125, "Tavlo AI qo'ng'irog'i2:05AI"],
    [0, "Tavlo AI qo'ng'irog'iYakunlandiAI"],
  ])('draws an assistant call of %s s', (durationSec, text) => {
    const card = cards({ aiCall: { sessionId: 's', durationSec, order: null } });
    expect(card.querySelector('.ai-call-message-card')).toHaveTextContent(text);
  });

  it.each([
    [true, "Siz sovg'a qildingiz: Crown avatar statusi", "Siz avatar statusini sovg'a qildingiz"],
    [false, "Sizga sovg'a keldi: Crown avatar statusi", "Sizga avatar statusi sovg'a qilindi"],
  ])('names a gift for own = %s', (own, name, line) => {
    const gift = { profileStyleGift: { styleId: 'crown', recipientId: 'u2' } };
    renderWithQueries(<MessageCards message={message(gift)} own={own} />);
    expect(screen.getByRole('group', { name })).toHaveTextContent(line);
  });

  it('draws a sticker with its emoji and pack', () => {
    const container = cards({
      sticker: {
        id: 's',
        emoji: '😀',
        format: 'PNG',
        url: 'https://media.tavlo.uz/s.png',
        thumbUrl: null,
        width: 1,
        height: 1,
        durationMs: null,
        packId: 'p',
        packSlug: 'p',
        packTitle: { uz: 'Kulgichlar', ru: '', en: '' },
        isInstalled: true,
      },
    });
    expect(screen.getByRole('img', { name: '😀' })).toHaveAttribute(
      'src',
      'https://media.tavlo.uz/s.png',
    );
    expect(container).toHaveTextContent('Kulgichlar');
  });
});

describe('the call card', () => {
  it.each([
    ['MISSED', true, 'Javob berilmadi'],
    ['MISSED', false, "O'tkazib yuborilgan qo'ng'iroq"],
    ['DECLINED', true, "Rad etilgan qo'ng'iroq"],
    ['DECLINED', false, "Rad etilgan qo'ng'iroq"],
    ['BUSY', false, 'Band edi'],
    ['FAILED', false, "Ulanib bo'lmadi"],
    ['UNREACHABLE', true, "Ulanib bo'lmadi"],
    ['CANCELLED', false, "Bekor qilingan qo'ng'iroq"],
    ['NOT_ALLOWED', false, "Qo'ng'iroqqa ruxsat yo'q"],
    ['COMPLETED', true, "Audio qo'ng'iroq"],
    [null, false, "Audio qo'ng'iroq"],
  ] as const)('titles %s (own %s) %s', (endReason, own, title) => {
    expect(callCardTitle(endReason, 'AUDIO', own)).toBe(title);
  });

  it.each([
    [
      { endReason: 'COMPLETED', durationSec: 65 },
      true,
      "Video qo'ng'iroq",
      'Chiquvchi · 1:05',
      false,
    ],
    [
      { endReason: 'MISSED', durationSec: 0 },
      false,
      "O'tkazib yuborilgan qo'ng'iroq",
      'Kiruvchi',
      true,
    ],
    [{ endReason: null, durationSec: null }, false, "Video qo'ng'iroq", 'Kiruvchi', false],
  ])('draws %o for own = %s', (call, own, title, direction, missed) => {
    renderWithQueries(
      <MessageCards
        message={message({
          call: { callId: 'c', kind: 'VIDEO', callerId: 'a', calleeId: 'b', ...call },
        })}
        own={own}
      />,
    );
    const card = screen.getByRole('group', { name: title });
    expect(card.querySelector('strong')).toHaveTextContent(title);
    expect(card.querySelector('.call-message-card-text > span')?.textContent.trim()).toBe(
      direction,
    );
    expect(card.querySelector('.call-message-card-kind')).toHaveTextContent('Video');
    expect(card.classList.contains('missed')).toBe(missed);
  });
});
