import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
} from '../../service/fake-service.test-support';
import { messageJson } from '../../service/types/fixtures.test-support';
import { renderWithQueries } from '../cards/cards.test-support';
import { ConversationSearchPane } from './conversation-search-pane';
import { SEARCH_SETTLE_MS } from './search-query';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function page(hits: number, hasMore: boolean): FakeReply {
  return envelope({
    items: Array.from({ length: hits }, (_, index) => ({
      ...messageJson(),
      id: `m${String(index + 1)}`,
      body: `Palov ${String(index + 1)}`,
    })),
    hasMore,
    nextBeforeSeq: hasMore ? '9007199254740993' : null,
    latestSeq: '9007199254741000',
  });
}

function renderPane(answer: () => FakeReply | Promise<FakeReply>) {
  const fake = installFakeService(answer);
  const onClose = vi.fn();
  renderWithQueries(
    <ConversationSearchPane conversationId="c1" onClose={onClose} onJump={() => undefined} />,
  );
  const input = screen.getByRole('searchbox', { name: 'Xabar matnini qidirish' });
  return { fake, input, onClose };
}

const stateTexts = () =>
  [...document.querySelectorAll('.conversation-search-state, [role="alert"]')].map(
    (element) => element.textContent,
  );
const footer = () => document.querySelector('.conversation-search-footer')?.textContent ?? null;

// Generous: the first pane of a run mounts slowly on a loaded machine.
describe('the search pane', { timeout: 30_000 }, () => {
  it.each<[string, () => FakeReply | Promise<FakeReply>, string[], string | null]>([
    ['a pending first page', pending, ['Qidirilmoqda…'], null],
    [
      'a failure',
      () => json(422, { message: 'Qidiruv ishlamayapti', code: 'UNAVAILABLE' }),
      ['Qidiruv ishlamayaptiQayta urinish'],
      null,
    ],
    [
      'no hit and no older page',
      () => page(0, false),
      ['Xabar topilmadi.'],
      '0 ta natija · 1 qism',
    ],
    [
      'no hit while older pages remain',
      () => page(0, true),
      ["Hozirgi qismda natija yo'q. Eski xabarlarni tekshiring."],
      '0 ta natija · 1 qismEski xabarlarni qidirish',
    ],
    ['hits', () => page(3, false), [], '3 ta natija · 1 qism'],
  ])('settled on %s', async (_, answer, states, expectedFooter) => {
    const { fake, input } = renderPane(answer);
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: '  pa  ' } });
    // Still typing: the status shows before anything is sent.
    expect(stateTexts()).toEqual(['Qidirilmoqda…']);
    expect(fake.requests).toEqual([]);
    await waitFor(() => {
      expect(fake.requests).toHaveLength(1);
    });
    await waitFor(() => {
      expect(stateTexts()).toEqual(states);
      expect(footer()).toBe(expectedFooter);
    });
    const url = new URL(fake.requests[0]?.url ?? '');
    expect(Object.fromEntries(url.searchParams)).toEqual({ q: 'pa', scope: 'all' });
  });

  it('asks nothing for a single unit, however many blanks surround it', async () => {
    const { fake, input } = renderPane(() => page(1, false));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      fireEvent.change(input, { target: { value: '   a   ' } });
      expect(stateTexts()).toEqual(['Kamida 2 ta belgi kiriting.']);
      // Well past the settling time.
      await act(async () => {
        await vi.advanceTimersByTimeAsync(10_000);
      });
      expect(fake.requests).toEqual([]);
      expect(stateTexts()).toEqual(['Kamida 2 ta belgi kiriting.']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('asks once, a settling time after the last key, for the whole text', async () => {
    const { fake, input } = renderPane(() => page(1, false));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const asked = () =>
        fake.requests.map((request) => new URL(request.url).searchParams.get('q'));
      fireEvent.change(input, { target: { value: 'ab' } });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(SEARCH_SETTLE_MS - 1);
      });
      expect(asked()).toEqual([]);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1);
      });
      expect(asked()).toEqual(['ab']);
      // Keys closer together than the settling time: only the last text is asked for.
      for (const text of ['abc', 'abcd']) {
        fireEvent.change(input, { target: { value: text } });
        await act(async () => {
          await vi.advanceTimersByTimeAsync(SEARCH_SETTLE_MS - 100);
        });
      }
      expect(asked()).toEqual(['ab']);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(100);
      });
      expect(asked()).toEqual(['ab', 'abcd']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('sends the older page parameter as the text the service gave', async () => {
    const { fake, input } = renderPane(() => page(0, true));
    fireEvent.change(input, { target: { value: 'palov' } });
    const older = await screen.findByRole('button', { name: 'Eski xabarlarni qidirish' });
    fireEvent.click(older);
    await waitFor(() => {
      expect(fake.requests).toHaveLength(2);
    });
    expect(new URL(fake.requests[1]?.url ?? '').searchParams.get('beforeSeq')).toBe(
      '9007199254740993',
    );
  });

  it('closes on Escape from anywhere inside it', () => {
    const { onClose } = renderPane(pending);
    fireEvent.keyDown(screen.getByRole('button', { name: 'Media bilan' }), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
