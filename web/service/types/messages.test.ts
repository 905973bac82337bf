// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { describeSchemaFailure } from '../schema/notation';
import { MemberSchema } from './conversations';
import { messageJson, userSummaryJson } from './fixtures.test-support';
import { FormatBlockSchema, FormatEntitySchema, MessageFormatSchema } from './message-format';
import { MessagePageSchema, MessageSchema, MessageThreadPageSchema } from './messages';
import { UserSummarySchema } from './users';

describe('Message', () => {
  it('fills absent lists with empty ones, the preview state with "none", cards with null', () => {
    const message = MessageSchema.parse(messageJson());
    expect(message).toMatchObject({
      format: null,
      mentions: [],
      linkPreviews: [],
      linkPreviewState: 'none',
      location: null,
      listingId: null,
      postCard: null,
      listingCard: null,
      sticker: null,
      forwardedFrom: null,
      system: null,
      call: null,
      aiCall: null,
      profileStyleGift: null,
      tavloAi: null,
      teskaZumor: null,
    });
    expect('pinnedAt' in message).toBe(false);
  });

  it('keeps a present null format as null and a format with its blocks', () => {
    expect(MessageSchema.parse({ ...messageJson(), format: null }).format).toBeNull();
    const format = { blocks: [{ type: 'heading1', offset: 0, length: 5 }] };
    expect(MessageSchema.parse({ ...messageJson(), format }).format).toEqual({
      ...format,
      entities: [],
    });
  });

  it('keeps the extra fields of itself and of its sender', () => {
    const message = MessageSchema.parse({
      ...messageJson(),
      sender: { ...userSummaryJson(), mood: 'ok' },
      topicId: 't1',
    });
    expect(message).toMatchObject({ topicId: 't1', sender: { mood: 'ok' } });
  });

  it.each([
    ['an unknown link preview state', { linkPreviewState: 'loading' }],
    ['a null mention list', { mentions: null }],
    ['a mention of no length', { mentions: [{ offset: 0, length: 0 }] }],
    ['a location off the globe', { location: { lat: 91, lng: 0 } }],
    [
      'a call card of an unknown kind',
      {
        call: {
          callId: 'x',
          kind: 'SCREEN',
          endReason: null,
          durationSec: null,
          callerId: 'a',
          calleeId: 'b',
        },
      },
    ],
    ['a reaction counted zero times', { reactions: [{ emoji: '👍', count: 0, reacted: false }] }],
    ['a missing client nonce', { clientNonce: undefined }],
    ['a non-text AI map value', { tavloAi: { lang: 1 } }],
  ])('is refused for %s', (_, change) => {
    expect(MessageSchema.safeParse({ ...messageJson(), ...change }).success).toBe(false);
  });

  it('refuses a whole page for one bad message and names its path', () => {
    const result = MessagePageSchema.safeParse({
      items: [messageJson(), { ...messageJson(), attachments: [{ id: 'a' }] }],
      hasMore: false,
      nextBeforeSeq: null,
      latestSeq: '42',
    });
    expect(result.success).toBe(false);
    if (!result.success) {
      expect(describeSchemaFailure(result.error)).toMatch(/^items\[1\]\.attachments\[0\]\.kind: /m);
    }
  });

  it('reads a thread page with its root message', () => {
    const page = MessageThreadPageSchema.parse({
      items: [],
      hasMore: false,
      nextBeforeSeq: null,
      latestSeq: null,
      root: messageJson(),
    });
    expect(page.root.id).toBe('m1');
  });
});

describe('kinds of object among the users', () => {
  it('a user summary keeps a field it does not list; a member drops it', () => {
    const user = { ...userSummaryJson(), mood: 'ok' };
    expect(UserSummarySchema.parse(user)).toMatchObject({ mood: 'ok', isVerified: false });
    const member = MemberSchema.parse({
      user,
      role: 'ADMIN',
      joinedAt: 'yesterday',
      lastReadSeq: '7',
      nickname: 'boss',
    });
    expect(member).not.toHaveProperty('nickname');
    expect(member.user).toMatchObject({ mood: 'ok' });
  });
});

describe('message format bounds', () => {
  const block = (offset: number, length: number) => ({ type: 'paragraph', offset, length });
  const entity = (offset: number, length: number) => ({ type: 'bold', offset, length });

  it.each([
    [block(0, 0), true],
    [block(4096, 4096), true],
    [block(4097, 0), false],
    [block(0, 4097), false],
    [block(-1, 1), false],
    [block(0.5, 1), false],
    [{ ...block(0, 1), type: '' }, false],
  ])('block %j is valid: %s', (value, valid) => {
    expect(FormatBlockSchema.safeParse(value).success).toBe(valid);
  });

  it.each([
    [entity(0, 1), true],
    [entity(4096, 4096), true],
    [entity(0, 0), false],
    [entity(0, 4097), false],
  ])('entity %j is valid: %s', (value, valid) => {
    expect(FormatEntitySchema.safeParse(value).success).toBe(valid);
  });

  it.each([
    [60, 200, true],
    [61, 0, false],
    [1, 201, false],
  ])('%i blocks and %i entities are valid: %s', (blocks, entities, valid) => {
    const value = {
      blocks: Array.from({ length: blocks }, () => block(0, 1)),
      entities: Array.from({ length: entities }, () => entity(0, 1)),
    };
    expect(MessageFormatSchema.safeParse(value).success).toBe(valid);
  });
});
