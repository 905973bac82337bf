// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { composerHint, maySend, sendButtonEnabled, type SendState } from './composer-rules';

const EMOJI = '😀'; // two text units

function state(overrides: Partial<SendState> = {}): SendState {
  return {
    body: 'Salom',
    format: null,
    mediaCount: 0,
    ready: true,
    sending: false,
    hasOutboxItem: false,
    uploading: false,
    ...overrides,
  };
}

const blocks = (count: number) => ({
  blocks: Array.from({ length: count }, () => ({ type: 'quote', offset: 0, length: 1 })),
  entities: [],
});

describe('when a message may be sent', () => {
  it.each([
    ['a body of 4,096 units', state({ body: 'a'.repeat(4094) + EMOJI }), true],
    ['a body of 4,097 units', state({ body: 'a'.repeat(4095) + EMOJI }), false],
    ['an empty body without media', state({ body: '' }), false],
    ['an empty body with a photo', state({ body: '', mediaCount: 1 }), true],
    ['60 format blocks', state({ format: blocks(60) }), true],
    ['61 format blocks', state({ format: blocks(61) }), false],
    ['before the draft is restored', state({ ready: false }), false],
    ['while a send runs', state({ sending: true }), false],
    ['while an outbox item waits', state({ hasOutboxItem: true }), false],
    ['while an upload runs', state({ uploading: true }), false],
  ])('%s: %s', (_name, input, expected) => {
    expect(maySend(input)).toBe(expected);
  });

  it.each([
    ['blanks alone', state({ body: '  \n ' }), false],
    ['blanks with a photo', state({ body: '  ', mediaCount: 1 }), true],
    ['4,097 units', state({ body: 'a'.repeat(4097) }), false],
  ])('the send button with %s is enabled: %s', (_name, input, expected) => {
    expect(sendButtonEnabled(input)).toBe(expected);
  });
});

const kindOf = (text: string) =>
  text.endsWith(' blok') ? 'blocks' : text.endsWith(' format') ? 'entities' : 'body';

describe('the hint under the expanded editor', () => {
  const entities = (count: number) => ({
    blocks: [],
    entities: Array.from({ length: count }, () => ({ type: 'bold', offset: 0, length: 1 })),
  });
  const over = (text: string) => ({ kind: kindOf(text), text, over: true });
  const within = (text: string) => ({ kind: kindOf(text), text, over: false });

  it.each([
    ['3,900 units', 3900, null, []],
    ['3,901 units', 3901, null, [within('3901/4096')]],
    ['4,096 units', 4096, null, [within('4096/4096')]],
    ['4,097 units', 4097, null, [over('4097/4096')]],
    ['60 blocks', 662, blocks(60), []],
    ['61 blocks', 662, blocks(61), [over('61/60 blok')]],
    ['200 entities', 662, entities(200), []],
    ['201 entities', 662, entities(201), [over('201/200 format')]],
    [
      'every limit near or passed',
      4000,
      { ...blocks(61), entities: entities(230).entities },
      [within('4000/4096'), over('61/60 blok'), over('230/200 format')],
    ],
  ])('with %s', (_case, length, format, counts) => {
    expect(composerHint(length, format)).toEqual(
      counts.length === 0 ? { kind: 'keys' } : { kind: 'counts', counts },
    );
  });
});
