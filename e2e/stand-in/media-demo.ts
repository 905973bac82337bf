// Media demo: messages with pictures, a video, voice, a document and every kind of card, in
// "Oila" and the DM. Their media live on the stand-in's own media host (media-host.ts).
import { MEDIA_PATH } from './media-host';
import type { MessageJson } from './world-json';

/** The fields a card message sets over a plain text message's. */
export type MessageCards = Partial<MessageJson>;

export interface DemoMessage {
  readonly conversationId: string;
  readonly senderId: string;
  readonly body?: string;
  readonly cards: MessageCards;
  /** Link previews the service finishes later: the list from one before the message gives them. */
  readonly readyLinkPreviews?: MessageJson['linkPreviews'];
}

const VIEWER = 'u-aziz';
const OILA = 'c-oila';
const DM = 'c-dilnoza';

function asset(base: string, id: string, fields: Record<string, unknown>) {
  return {
    id,
    kind: 'IMAGE',
    url: null,
    thumbUrl: null,
    mimeType: 'application/octet-stream',
    width: null,
    height: null,
    durationMs: null,
    ...fields,
    ...(typeof fields.url === 'string' ? { url: link(base, fields.url) } : {}),
    ...(typeof fields.thumbUrl === 'string' ? { thumbUrl: link(base, fields.thumbUrl) } : {}),
  };
}

// `base` is the origin and, after "|", a query for every link.
function link(base: string, file: string): string {
  const [origin = '', query = ''] = base.split('|');
  return `${origin}${MEDIA_PATH}${file}${query === '' ? '' : `?${query}`}`;
}

const WAVEFORM = Array.from({ length: 48 }, (_, i) => Math.round(50 + 45 * Math.sin(i / 3)));

export function mediaDemoMessages(origin: string, query = ''): DemoMessage[] {
  const base = `${origin}|${query}`;
  const album = [1, 2, 3, 4, 5].map((n) =>
    asset(base, `demo-album-${n}`, {
      url: `album-${n}.${n % 2 === 1 ? 'png' : 'jpg'}`,
      thumbUrl: `album-${n}-thumb.jpg`,
      mimeType: n % 2 === 1 ? 'image/png' : 'image/jpeg',
      width: 640,
      height: 480,
      dominantColor: '#4a5a8a',
    }),
  );
  return [
    {
      conversationId: OILA,
      senderId: 'u-jasur',
      body: 'Dam olishdan rasmlar',
      cards: { type: 'IMAGE', attachments: album },
    },
    {
      conversationId: OILA,
      senderId: 'u-malika',
      cards: {
        type: 'VIDEO',
        body: null,
        attachments: [
          asset(base, 'demo-video', {
            kind: 'VIDEO',
            url: 'clip.mp4',
            thumbUrl: 'clip-poster.jpg',
            mimeType: 'video/mp4',
            width: 320,
            height: 180,
            durationMs: 2000,
          }),
        ],
      },
    },
    {
      conversationId: OILA,
      senderId: 'u-dilnoza',
      cards: {
        type: 'VOICE',
        body: null,
        attachments: [
          asset(base, 'demo-voice', {
            kind: 'AUDIO',
            url: 'voice.m4a',
            mimeType: 'audio/mp4',
            durationMs: 2000,
            waveform: WAVEFORM,
          }),
        ],
      },
    },
    {
      conversationId: OILA,
      senderId: VIEWER,
      cards: {
        type: 'FILE',
        body: null,
        attachments: [
          asset(base, 'demo-pdf', {
            kind: 'FILE',
            url: 'hujjat.pdf',
            mimeType: 'application/pdf',
          }),
        ],
      },
    },
    {
      conversationId: OILA,
      senderId: 'u-jasur',
      cards: { type: 'POST_CARD', body: null, postCard: null },
    },
    {
      conversationId: OILA,
      senderId: 'u-malika',
      cards: {
        type: 'LISTING_CARD',
        body: null,
        listingCard: {
          id: 'demo-listing',
          title: 'Bolalar velosipedi',
          priceTiyin: '1234550',
          currency: 'UZS',
          status: 'ACTIVE',
          sellerId: 'u-malika',
          cover: asset(base, 'demo-listing-cover', {
            url: 'album-2.jpg',
            thumbUrl: 'album-2-thumb.jpg',
            mimeType: 'image/jpeg',
          }),
        },
      },
    },
    {
      conversationId: OILA,
      senderId: 'u-dilnoza',
      cards: {
        type: 'LOCATION',
        body: null,
        location: { lat: 41.311081, lng: 69.240562, label: 'Amir Temur xiyoboni, Toshkent' },
      },
    },
    {
      conversationId: OILA,
      senderId: 'u-jasur',
      body: 'Manzillar: https://tavlo.uz va https://bozor.tavlo.uz',
      cards: {
        linkPreviewState: 'ready',
        linkPreviews: [
          {
            url: 'https://tavlo.uz/',
            kind: 'web',
            title: 'Tavlo',
            description: 'Suhbatlar, qo‘ng‘iroqlar va biznes bir joyda',
            image: null,
            siteName: 'tavlo.uz',
          },
          {
            url: 'https://bozor.tavlo.uz/',
            kind: 'web',
            title: 'Tavlo Bozor',
            description: null,
            image: null,
            siteName: 'bozor.tavlo.uz',
          },
        ],
      },
    },
    {
      conversationId: OILA,
      senderId: VIEWER,
      body: 'Yangi havola: https://tavlo.uz/yangiliklar',
      cards: { linkPreviewState: 'pending', linkPreviews: [] },
      readyLinkPreviews: [
        {
          url: 'https://tavlo.uz/yangiliklar',
          kind: 'web',
          title: 'Tavlo yangiliklari',
          description: 'Eng so‘nggi yangiliklar',
          image: null,
          siteName: 'tavlo.uz',
        },
      ],
    },
    {
      conversationId: DM,
      senderId: 'u-dilnoza',
      cards: {
        type: 'CALL',
        body: null,
        call: {
          callId: 'demo-call-1',
          kind: 'AUDIO',
          endReason: 'MISSED',
          durationSec: null,
          callerId: 'u-dilnoza',
          calleeId: VIEWER,
        },
      },
    },
    {
      conversationId: DM,
      senderId: VIEWER,
      cards: {
        type: 'CALL',
        body: null,
        call: {
          callId: 'demo-call-2',
          kind: 'VIDEO',
          endReason: 'COMPLETED',
          durationSec: 754,
          callerId: VIEWER,
          calleeId: 'u-dilnoza',
        },
      },
    },
    {
      conversationId: DM,
      senderId: 'u-dilnoza',
      cards: {
        type: 'PROFILE_STYLE_GIFT',
        body: null,
        profileStyleGift: { styleId: 'crown', recipientId: VIEWER },
      },
    },
    {
      conversationId: DM,
      senderId: VIEWER,
      cards: {
        type: 'VOICE',
        body: null,
        attachments: [
          asset(base, 'demo-voice-ogg', {
            kind: 'AUDIO',
            url: 'voice.ogg',
            mimeType: 'audio/ogg',
            durationMs: 2000,
            waveform: WAVEFORM.slice(0, 30),
          }),
        ],
      },
    },
  ];
}
