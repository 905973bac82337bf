// The forward and report dialog in jsdom: the timing of the target search (fake clocks), its
// aborts, what counts as a delivered forward, and what the report sends. The built client's
// end-to-end suite covers the dialog's main paths against the stand-in.
import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { conversation } from '../../service/cache-sync/fixtures.test-support';
import { SHARE_NOT_DELIVERED_TEXT } from '../../service/endpoints/messages';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type FakeRoute,
} from '../../service/fake-service.test-support';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { message, renderWithQueries } from '../cards/cards.test-support';
import { messageJson } from '../../service/types/fixtures.test-support';
import {
  FORWARD_LOOKUP_FAILED_TEXT,
  FORWARD_NOT_SETTLED_TEXT,
  type MessageActionDialogKind,
} from '../message-item';
import {
  FORWARDED_TEXT,
  FORWARDING_TEXT,
  MessageActionDialog,
  REPORT_MAY_HAVE_LANDED_TEXT,
  REPORTED_TEXT,
  SEND_AGAIN_TEXT,
  SENDING_TEXT,
  TARGET_SETTLE_MS,
  TARGETS_LOADING_TEXT,
} from './message-action-dialog';
import { REPORT_NOTE_MAX } from './report-reasons';

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('sonner', () => ({ toast: toasts }));

beforeAll(installDialogSupport);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  toasts.success.mockClear();
});

const TARGETS = {
  items: [
    { conversation: conversation({ id: 'c2' }), shareCount: 3, lastSharedAt: null },
    {
      conversation: { ...conversation({ id: 'c3' }), title: 'Ish guruhi' },
      shareCount: 0,
      lastSharedAt: null,
    },
  ],
};

const isTargets = (path: string) => path.startsWith('/chat/share/targets');

function renderDialog(kind: MessageActionDialogKind, route: FakeRoute, messageId = 'm7') {
  const fake = installFakeService(route);
  const events: string[] = [];
  renderWithQueries(
    <MessageActionDialog
      message={message({ id: messageId, body: 'Ertaga bozorga boramiz' })}
      kind={kind}
      // The dialog is closed before the caches are refreshed.
      refresh={() =>
        events.push(document.querySelector('dialog')?.open === true ? 'refresh, open' : 'refresh')
      }
      onClose={() => events.push('close')}
    />,
  );
  return { fake, events };
}

/** The `q` of every target request, in order. */
function targetQueries(fake: ReturnType<typeof installFakeService>): (string | null)[] {
  return fake.requests
    .filter((request) => isTargets(request.path))
    .map((request) => new URL(request.url).searchParams.get('q'));
}

/** The abort signals the target requests were sent with, in order. */
function targetSignals(): (AbortSignal | undefined)[] {
  return vi
    .mocked(fetch)
    .mock.calls.filter(([input]) => {
      const url = input instanceof Request ? input.url : input.toString();
      return url.includes('/chat/share/targets');
    })
    .map(([, init]) => init?.signal ?? undefined);
}

async function advance(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const status = () => screen.queryByRole('status')?.textContent ?? null;

// Generous: the first dialog of a run mounts slowly on a loaded machine.
describe('the forward dialog', { timeout: 30_000 }, () => {
  it('asks for the empty query by itself, and again when the text is cleared', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { fake } = renderDialog('forward', () => envelope(TARGETS));
    expect(document.activeElement).toBe(screen.getByRole('searchbox'));
    expect(status()).toBe(TARGETS_LOADING_TEXT);
    // No key pressed: the targets come by the settling time.
    await advance(TARGET_SETTLE_MS);
    expect(targetQueries(fake)).toEqual(['']);
    expect(screen.getByRole('button', { name: 'Ish guruhi' })).toBeTruthy();
    expect(status()).toBeNull();

    const input = screen.getByRole('searchbox');
    fireEvent.change(input, { target: { value: 'Ish' } });
    await advance(TARGET_SETTLE_MS);
    fireEvent.change(input, { target: { value: '  ' } });
    expect(status()).toBe(TARGETS_LOADING_TEXT);
    await advance(TARGET_SETTLE_MS - 1);
    expect(targetQueries(fake)).toEqual(['', 'Ish']);
    await advance(1);
    expect(targetQueries(fake)).toEqual(['', 'Ish', '']);
  });

  it('asks for the text 250 ms after the last key, aborting the request it replaces', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    // The empty query's answer never comes: the newer text replaces it while it runs.
    const { fake } = renderDialog('forward', (request) =>
      new URL(request.url).searchParams.get('q') === '' ? pending() : envelope(TARGETS),
    );
    await advance(TARGET_SETTLE_MS);
    expect(targetQueries(fake)).toEqual(['']);

    const input = screen.getByRole('searchbox');
    for (const text of ['I', 'Is', ' Ish ']) {
      fireEvent.change(input, { target: { value: text } });
      // Keys closer together than the settling time: nothing is asked meanwhile.
      await advance(TARGET_SETTLE_MS - 50);
      expect(status()).toBe(TARGETS_LOADING_TEXT);
    }
    expect(targetQueries(fake)).toEqual(['']);
    await advance(50);
    expect(targetQueries(fake)).toEqual(['', 'Ish']);
    expect(targetSignals().map((signal) => signal?.aborted)).toEqual([true, false]);
    await advance(TARGET_SETTLE_MS);
    expect(screen.getByRole('button', { name: 'Ish guruhi' })).toBeTruthy();
  });

  it.each<[string, FakeReply, string | null]>([
    [
      'delivered to the chosen conversation',
      envelope({ delivered: [{ conversationId: 'c3', messageId: 'm90' }], failed: [] }),
      null,
    ],
    [
      'delivered there while another one failed',
      envelope({
        delivered: [{ conversationId: 'c3', messageId: 'm90' }],
        failed: [{ conversationId: 'c2', code: 'FORBIDDEN' }],
      }),
      null,
    ],
    [
      'listed under "failed"',
      envelope({ delivered: [], failed: [{ conversationId: 'c3', code: 'FORBIDDEN' }] }),
      SHARE_NOT_DELIVERED_TEXT,
    ],
    [
      'delivered only to another conversation',
      envelope({ delivered: [{ conversationId: 'c2', messageId: 'm90' }], failed: [] }),
      SHARE_NOT_DELIVERED_TEXT,
    ],
    [
      'answered with nothing at all',
      envelope({ delivered: [], failed: [] }),
      SHARE_NOT_DELIVERED_TEXT,
    ],
    [
      'refused with 403',
      json(403, { message: "Bu suhbatga yozishga ruxsat yo'q", code: 'FORBIDDEN' }),
      "Bu suhbatga yozishga ruxsat yo'q",
    ],
  ])('a forward %s', async (_, answer, failure) => {
    const { fake, events } = renderDialog('forward', (request) => {
      if (isTargets(request.path)) return envelope(TARGETS);
      // The target's newest messages, read before the forward.
      if (request.method === 'GET') {
        return envelope({ items: [], hasMore: false, nextBeforeSeq: null, latestSeq: null });
      }
      return answer;
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Ish guruhi' }));
    if (failure === null) {
      await waitFor(() => {
        expect(events).toEqual(['refresh', 'close']);
      });
      expect(toasts.success).toHaveBeenCalledWith(FORWARDED_TEXT);
    } else {
      expect((await screen.findByRole('alert')).textContent).toBe(failure);
      // Still open for another choice, and nothing refreshed.
      expect(screen.getByRole('button', { name: 'Ish guruhi' })).toHaveProperty('disabled', false);
      expect(events).toEqual([]);
      expect(toasts.success).not.toHaveBeenCalled();
    }
    const shares = fake.requests.filter((request) => request.path === '/chat/share');
    expect(shares.map((request) => fake.bodyOf(request))).toEqual([
      { forwardMessageId: 'm7', conversationIds: ['c3'] },
    ]);
  });

  it('sends one forward however often a target is pressed while it runs', async () => {
    const { fake } = renderDialog('forward', (request) => {
      if (isTargets(request.path)) return envelope(TARGETS);
      if (request.method === 'GET') {
        return envelope({ items: [], hasMore: false, nextBeforeSeq: null, latestSeq: null });
      }
      return pending();
    });
    const shares = () => fake.requests.filter((request) => request.path === '/chat/share');
    const target = await screen.findByRole('button', { name: 'Ish guruhi' });
    fireEvent.click(target);
    await screen.findByText(FORWARDING_TEXT);
    fireEvent.click(target);
    fireEvent.click(screen.getByRole('button', { name: 'Oila' }));
    await waitFor(() => {
      expect(shares().length).toBeGreaterThan(0);
    });
    // Every press is made; with the first forward still running, none of them sent another.
    await act(() => Promise.resolve());
    expect(shares()).toHaveLength(1);
    expect(screen.getByRole('searchbox')).toHaveProperty('disabled', true);
  });
});

// A forward carries no key: after one whose answer never came, pressing the same target reads
// the target's messages back to the newest one seen before the forward, by the service's
// sequences, before sending it again.
describe('the same forward again after a failed one', { timeout: 30_000 }, () => {
  const SETTLED_MS = 31_000;
  // The client's clocks are pinned: the wall clock to a fixed instant, the page's steady clock
  // (how long after the failure the look came) moved only by the case.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date', 'performance'], now: new Date('2026-03-14T09:30:00Z') });
  });
  afterEach(() => {
    vi.useRealTimers();
  });
  const copy = (overrides: Record<string, unknown>) => ({
    ...messageJson(),
    id: 'm91',
    conversationId: 'c3',
    body: 'Ertaga bozorga boramiz',
    // The source's author (the fixture's sender).
    forwardedFrom: { senderId: 'u1', senderName: 'Aziz', senderUsername: 'aziz' },
    seq: '90',
    // By the service's clock, ten minutes behind the client's: only sequences place it.
    createdAt: '2026-03-14T09:20:00Z',
    ...overrides,
  });
  // The same forward made earlier: the newest message before this one began.
  const twin = () => copy({ id: 'm80', seq: '80' });
  const messagesPage = (items: unknown[]) =>
    envelope({ items, hasMore: false, nextBeforeSeq: null, latestSeq: null });
  const landed = () => messagesPage([copy({})]);
  const notLanded = () =>
    messagesPage([
      twin(),
      copy({ forwardedFrom: null }),
      copy({ forwardedFrom: { senderId: 'u-boshqa', senderName: 'Boshqa', senderUsername: null } }),
      copy({ body: 'Boshqa matn' }),
      copy({ viewer: { isAuthor: false, canDelete: false } }),
    ]);
  const delivered = envelope({
    delivered: [{ conversationId: 'c3', messageId: 'm92' }],
    failed: [],
  });
  const notDelivered = envelope({ delivered: [], failed: [{ conversationId: 'c3', code: 'X' }] });

  it.each<[string, FakeReply, (() => FakeReply) | null, number, number, string | null]>([
    ['a lost answer: it landed, sent once', 'network-down', landed, 0, 1, null],
    ['a 504: it landed, sent once', json(504, {}), landed, 0, 1, null],
    [
      'a lost answer: nothing found at once, nothing sent yet',
      'network-down',
      notLanded,
      0,
      1,
      FORWARD_NOT_SETTLED_TEXT,
    ],
    ['a 503: it did not land, sent again later', json(503, {}), notLanded, SETTLED_MS, 2, null],
    [
      'a lost answer: the look-up fails, nothing sent blindly',
      'network-down',
      () => 'network-down',
      SETTLED_MS,
      1,
      FORWARD_LOOKUP_FAILED_TEXT,
    ],
    ['a 403: sent again with no look-up', json(403, { message: "Ruxsat yo'q" }), null, 0, 2, null],
    ['not delivered: sent again with no look-up', notDelivered, null, 0, 2, null],
  ])('%s', async (name, first, lookup, later, shares, failure) => {
    let shared = 0;
    // A message of its own per case: the forwards left unsettled outlive a dialog.
    const { fake, events } = renderDialog(
      'forward',
      (request) => {
        if (isTargets(request.path)) return envelope(TARGETS);
        if (request.path === '/chat/share') {
          shared += 1;
          return shared === 1 ? first : delivered;
        }
        // Before the first forward, the mark; then the look.
        if (shared === 0 || lookup === null) return messagesPage([twin()]);
        return lookup();
      },
      `m-${name}`,
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Ish guruhi' }));
    await screen.findByRole('alert');
    vi.advanceTimersByTime(later);
    fireEvent.click(screen.getByRole('button', { name: 'Ish guruhi' }));
    if (failure === null) {
      await waitFor(() => {
        expect(events).toEqual(['refresh', 'close']);
      });
      expect(toasts.success).toHaveBeenCalledWith(FORWARDED_TEXT);
    } else {
      await waitFor(() => {
        expect(screen.getByRole('alert').textContent).toBe(failure);
      });
      expect(events).toEqual([]);
    }
    expect(fake.requests.filter((request) => request.path === '/chat/share')).toHaveLength(shares);
    // The mark before the first forward, then the look (after a refusal: the mark of a new first).
    const reads = fake.requests.filter((request) =>
      request.path.startsWith('/chat/conversations/'),
    );
    expect(reads).toHaveLength(2);
  });
});

describe('the report dialog', { timeout: 30_000 }, () => {
  it('offers the reasons in their order, "Spam" chosen and focused first', () => {
    renderDialog('report', pending);
    const select = screen.getByRole('combobox', { name: 'Sabab' });
    expect(document.activeElement).toBe(select);
    expect(select).toHaveProperty('value', 'SPAM');
    expect(
      [...select.querySelectorAll('option')].map((option) => [option.value, option.textContent]),
    ).toEqual([
      ['SPAM', 'Spam'],
      ['HARASSMENT', "Ta'qib"],
      ['HATE_SPEECH', 'Nafrat tili'],
      ['VIOLENCE', "Zo'ravonlik"],
      ['ADULT_CONTENT', 'Kattalar kontenti'],
      ['SCAM_OR_FRAUD', 'Firibgarlik'],
      ['PROHIBITED_ITEM', 'Taqiqlangan mahsulot'],
      ['MISINFORMATION', "Noto'g'ri ma'lumot"],
      ['COPYRIGHT', 'Mualliflik huquqi'],
      ['OTHER', 'Boshqa'],
    ]);
  });

  it.each<[string, string, string, object]>([
    ['no note', 'SPAM', '', { reason: 'SPAM' }],
    ['a note of blanks only', 'VIOLENCE', ' \n\t ', { reason: 'VIOLENCE' }],
    [
      'a note with blanks around it',
      'OTHER',
      '  Soxta e’lon ',
      { reason: 'OTHER', description: 'Soxta e’lon' },
    ],
    [
      'a pasted note longer than allowed, cut to the limit',
      'SPAM',
      'a'.repeat(REPORT_NOTE_MAX + 5),
      { reason: 'SPAM', description: 'a'.repeat(REPORT_NOTE_MAX) },
    ],
  ])('sends %s', async (_, reason, note, body) => {
    const { fake, events } = renderDialog('report', () => envelope({ reported: true }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Sabab' }), {
      target: { value: reason },
    });
    fireEvent.change(screen.getByRole('textbox', { name: 'Izoh (ixtiyoriy)' }), {
      target: { value: note },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Yuborish' }));
    await waitFor(() => {
      expect(events).toEqual(['close']);
    });
    expect(toasts.success).toHaveBeenCalledWith(REPORTED_TEXT);
    expect(fake.requests.map((request) => [request.path, fake.bodyOf(request)])).toEqual([
      ['/chat/messages/m7/report', body],
    ]);
  });

  it('keeps a reason that is not listed from being chosen', () => {
    renderDialog('report', pending);
    const select = screen.getByRole('combobox', { name: 'Sabab' });
    fireEvent.change(select, { target: { value: 'ABUSE' } });
    expect(select).toHaveProperty('value', 'SPAM');
  });

  // A report takes no key and cannot be read back: after an answer that may hide a report the
  // service took, the next send asks first; a refusal (4xx) says nothing was taken.
  it.each<[string, FakeReply, number]>([
    ['a 5xx', json(503, { message: 'Xizmat band' }), 1],
    ['a 4xx', json(422, { message: 'Sabab noto‘g‘ri' }), 2],
  ])(
    'after %s, sends again only when asked to',
    async (_, firstAnswer, requestsAfterSecondPress) => {
      let answers = 0;
      const { fake, events } = renderDialog(
        'report',
        () => (answers++ === 0 ? firstAnswer : envelope({ reported: true })),
        `m-report-${String(requestsAfterSecondPress)}`,
      );
      fireEvent.click(screen.getByRole('button', { name: 'Yuborish' }));
      await screen.findByRole('alert');
      await waitFor(() => {
        expect(screen.getByRole('button', { name: 'Yuborish' })).toHaveProperty('disabled', false);
      });
      fireEvent.click(screen.getByRole('button', { name: 'Yuborish' }));
      if (requestsAfterSecondPress === 1) {
        expect(screen.getByRole('alert').textContent).toBe(REPORT_MAY_HAVE_LANDED_TEXT);
        expect(fake.requests).toHaveLength(1);
        fireEvent.click(screen.getByRole('button', { name: SEND_AGAIN_TEXT }));
      }
      await waitFor(() => {
        expect(events).toEqual(['close']);
      });
      expect(fake.requests).toHaveLength(2);
    },
  );

  it('sends one report and locks the form while it runs', async () => {
    const { fake } = renderDialog('report', pending);
    fireEvent.click(screen.getByRole('button', { name: 'Yuborish' }));
    const sending = await screen.findByRole('button', { name: SENDING_TEXT });
    expect(sending).toHaveProperty('disabled', true);
    fireEvent.submit(sending.closest('form') ?? document.body);
    expect(fake.requests).toHaveLength(1);
    for (const name of ['Sabab', 'Izoh (ixtiyoriy)']) {
      expect(screen.getByLabelText(name)).toHaveProperty('disabled', true);
    }
  });
});
