// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import type { Draft } from '../composer';
import {
  ATTACHMENT_PREVIEW_TEXT,
  draftPreviewStore,
  draftPreviewText,
  subscribeDraftPreviews,
  type DraftSource,
} from './draft-previews';

const PHOTO = { id: 'a1', kind: 'IMAGE' } as unknown as Draft['media'][number];

function draft(body: string, media: Draft['media'] = []): Draft {
  return { body, format: null, replyToId: null, updatedAt: '2025-03-01T09:00:00.000Z', media };
}

/** A composer store whose list answers only when the test says so. */
function fakeSource() {
  const listeners = new Set<(scope: string, value: Draft | null) => void>();
  let answer: (drafts: [string, Draft][]) => void = () => undefined;
  let fail: (error: Error) => void = () => undefined;
  const source: DraftSource = {
    listDrafts: () =>
      new Promise((resolve, reject) => {
        answer = resolve;
        fail = reject;
      }),
    subscribeDrafts: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return {
    source,
    report: (scope: string, value: Draft | null) => {
      for (const listener of listeners) listener(scope, value);
    },
    answer: (drafts: [string, Draft][]) => {
      answer(drafts);
    },
    fail: () => {
      fail(new Error('unreadable'));
    },
    listeners,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  draftPreviewStore.setState({}, true);
});

describe('draftPreviewText', () => {
  it.each([
    ['plain text', draft('Salom'), 'Salom'],
    ['runs of white space', draft('  Ertaga\n\n soat\t5 da  '), 'Ertaga soat 5 da'],
    ['blanks and a photo', draft('  \n ', [PHOTO]), ATTACHMENT_PREVIEW_TEXT],
    ['text and a photo', draft('Rasm', [PHOTO]), 'Rasm'],
    ['only blanks', draft(' \n\t '), null],
    ['nothing', draft(''), null],
  ])('%s', (_case, value, expected) => {
    expect(draftPreviewText(value)).toBe(expected);
  });
});

describe('subscribeDraftPreviews', () => {
  it('shows loaded drafts and reported ones, but never a thread draft', async () => {
    const fake = fakeSource();
    const stop = subscribeDraftPreviews(fake.source);
    fake.answer([
      ['c1', draft('Qoralama matni')],
      ['c1:thread:m5', draft('Javob')],
    ]);
    await settle();
    fake.report('c2', draft('Yangi'));
    fake.report('c2:thread:m9', draft('Muhokama'));
    expect(draftPreviewStore.getState()).toEqual({ c1: 'Qoralama matni', c2: 'Yangi' });
    stop();
  });

  it('does not bring back a draft deleted while the list was loading', async () => {
    const fake = fakeSource();
    const stop = subscribeDraftPreviews(fake.source);
    fake.report('c1', null);
    fake.answer([['c1', draft('Eski qoralama')]]);
    await settle();
    expect(draftPreviewStore.getState()).toEqual({});
    stop();
  });

  it('removes a preview when its draft is emptied', () => {
    const fake = fakeSource();
    const stop = subscribeDraftPreviews(fake.source);
    fake.report('c1', draft('Salom'));
    fake.report('c1', draft('   '));
    expect(draftPreviewStore.getState()).toEqual({});
    stop();
  });

  it('ignores a failed load', async () => {
    const fake = fakeSource();
    const stop = subscribeDraftPreviews(fake.source);
    fake.fail();
    await settle();
    fake.report('c1', draft('Salom'));
    expect(draftPreviewStore.getState()).toEqual({ c1: 'Salom' });
    stop();
  });

  it('stops listening, empties the store and ignores a load still under way', async () => {
    const fake = fakeSource();
    const stop = subscribeDraftPreviews(fake.source);
    fake.report('c1', draft('Salom'));
    stop();
    expect(draftPreviewStore.getState()).toEqual({});
    expect(fake.listeners.size).toBe(0);
    fake.answer([['c2', draft('Kech qoldi')]]);
    await settle();
    expect(draftPreviewStore.getState()).toEqual({});
  });
});
