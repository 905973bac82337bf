import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { VirtuosoMockContext } from 'react-virtuoso';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import {
  envelope,
  installFakeService,
  json,
  pending,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from '../service/fake-service.test-support';
import { createQueryClient } from '../service/query-client';
import { workspaceStore } from '../kit/workspace-store';
import ActivityPage, { ACTIVITY_TEXTS } from './activity-page';
import { MARK_READ_FAILED_TEXT } from './use-mark-activity-read';
import { stubResizeObserver } from '../kit/dialog.test-support';

// The page heads its notifications by day against the clock: every case runs at this local noon.
const NOW = new Date(2026, 11, 15, 12);

function item(id: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    type: 'MESSAGE',
    priority: 'NORMAL',
    title: `Sarlavha ${id}`,
    body: 'Salom!',
    deepLink: null,
    target: null,
    actor: null,
    isRead: false,
    readAt: null,
    groupCount: 1,
    metadata: {},
    createdAt: NOW.toISOString(),
    ...extra,
  };
}

const ITEMS = [
  item('a', { deepLink: '/chat/c-oila?message=m-1' }),
  item('b', { deepLink: '/posts/p-1' }),
  item('c', { groupCount: 5 }),
];

// jsdom lays nothing out: the list is told the sizes of a window and its rows.
const WINDOW = { viewportHeight: 600, itemHeight: 60 };

let service: FakeService | undefined;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'], now: NOW });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  service = undefined;
});

/**
 * The page over a service that answers the list, and PATCH with `patch`; the ids of a PATCH the
 * service took are read in later lists.
 */
function showActivity(
  patch: (request: SentRequest) => FakeReply | Promise<FakeReply>,
  listed: readonly ReturnType<typeof item>[] = ITEMS,
  nextCursor: string | null = null,
  secondPage: readonly ReturnType<typeof item>[] | null = null,
) {
  stubResizeObserver();
  const read = new Set<string>();
  service = installFakeService(async (request) => {
    if (request.method !== 'PATCH') {
      const marked = (entries: readonly ReturnType<typeof item>[]) =>
        entries.map((entry) => ({ ...entry, isRead: read.has(entry.id) }));
      // Every page carries the viewer's whole unread total.
      const unreadCount = marked([...listed, ...(secondPage ?? [])]).filter(
        (entry) => !entry.isRead,
      ).length;
      if (secondPage !== null && request.path.includes('cursor=')) {
        return envelope({
          items: marked(secondPage),
          nextCursor: null,
          hasMore: false,
          unreadCount,
        });
      }
      const items = marked(listed);
      const more = secondPage !== null ? 'next' : nextCursor;
      return envelope({ items, nextCursor: more, hasMore: more !== null, unreadCount });
    }
    const reply = await patch(request);
    const body = service?.bodyOf(request) as { ids?: string[] };
    if (reply !== 'network-down' && reply.status < 300)
      for (const id of body.ids ?? []) read.add(id);
    return reply;
  });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <VirtuosoMockContext.Provider value={WINDOW}>
        <ActivityPage />
      </VirtuosoMockContext.Provider>
    </QueryClientProvider>,
  );
}

const patches = () => service?.requests.filter((request) => request.method === 'PATCH') ?? [];
const row = (title: string) => screen.getByRole('button', { name: new RegExp(title) });

// Each case renders the page and clicks through it: slow on a loaded machine.
describe('the activity page', { timeout: 20_000 }, () => {
  it('marks all read at once and puts them back when the service refuses', async () => {
    let refuse: (reply: FakeReply) => void = () => undefined;
    showActivity(() => new Promise((resolve) => (refuse = resolve)));
    const toastError = vi.spyOn(toast, 'error');
    await screen.findByText(`3${ACTIVITY_TEXTS.newCount}`);
    expect(row('Sarlavha c')).toHaveTextContent('+4');

    await userEvent.click(screen.getByRole('button', { name: ACTIVITY_TEXTS.markAll }));
    expect(await screen.findByText(ACTIVITY_TEXTS.quiet)).toBeInTheDocument();
    expect(document.querySelectorAll('[data-unread]')).toHaveLength(0);
    expect(service?.bodyOf(patches()[0])).toEqual({});

    refuse(json(500, { message: 'Xato' }));
    await waitFor(() => {
      expect(document.querySelectorAll('[data-unread]')).toHaveLength(3);
    });
    expect(toastError).toHaveBeenCalledWith(MARK_READ_FAILED_TEXT);
  });

  it('lowers the header when a notification of the second page is opened', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    showActivity(
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
      [item('a'), item('b')],
      null,
      [item('c')],
    );
    await screen.findByText(`3${ACTIVITY_TEXTS.newCount}`);
    await userEvent.click(screen.getByRole('button', { name: ACTIVITY_TEXTS.more }));
    await userEvent.click(await screen.findByRole('button', { name: /Sarlavha c/ }));
    await screen.findByText(`2${ACTIVITY_TEXTS.newCount}`);
    answer(envelope({ updated: 1, unreadCount: 2 }));
    await waitFor(() => {
      expect(row('Sarlavha c')).not.toHaveAttribute('data-unread');
    });
    expect(screen.getByText(`2${ACTIVITY_TEXTS.newCount}`)).toBeInTheDocument();
  });

  it('takes back only the refused one of two markings on their way at once', async () => {
    const answers: ((reply: FakeReply) => void)[] = [];
    showActivity(
      () =>
        new Promise((resolve) => {
          answers.push(resolve);
        }),
      [item('c'), item('d'), item('e')],
    );
    await screen.findByText(`3${ACTIVITY_TEXTS.newCount}`);
    await userEvent.click(row('Sarlavha c'));
    await userEvent.click(row('Sarlavha d'));
    await screen.findByText(`1${ACTIVITY_TEXTS.newCount}`);
    await waitFor(() => {
      expect(answers).toHaveLength(2);
    });

    answers[0]?.(json(500, { message: 'Xato' }));
    await waitFor(() => {
      expect(row('Sarlavha c')).toHaveAttribute('data-unread');
    });
    expect(row('Sarlavha d')).not.toHaveAttribute('data-unread');
    expect(screen.getByText(`2${ACTIVITY_TEXTS.newCount}`)).toBeInTheDocument();

    const lists = () => service?.requests.filter((request) => request.method === 'GET') ?? [];
    const listedBefore = lists().length;
    answers[1]?.(envelope({ updated: 1, unreadCount: 2 }));
    await waitFor(() => {
      expect(lists().length).toBeGreaterThan(listedBefore);
    });
    await waitFor(() => {
      expect(document.querySelectorAll('[data-unread]')).toHaveLength(2);
    });
    expect(row('Sarlavha d')).not.toHaveAttribute('data-unread');
  });

  it('opens a chat link and marks it read; a second press sends nothing', async () => {
    showActivity(() => envelope({ updated: 1, unreadCount: 2 }));
    workspaceStore.getState().setRail('activity');
    await screen.findByText(`3${ACTIVITY_TEXTS.newCount}`);
    await userEvent.click(row('Sarlavha a'));
    expect(workspaceStore.getState()).toMatchObject({ rail: 'messages', conversationId: 'c-oila' });
    await waitFor(() => {
      expect(patches()).toHaveLength(1);
    });
    expect(service?.bodyOf(patches()[0])).toEqual({ ids: ['a'] });
    await userEvent.click(row('Sarlavha a'));
    expect(patches()).toHaveLength(1);
  });

  it('leaves a notification with another link unread and says where to open it', async () => {
    showActivity(() => pending());
    const toastInfo = vi.spyOn(toast, 'info');
    await screen.findByText(`3${ACTIVITY_TEXTS.newCount}`);
    await userEvent.click(row('Sarlavha b'));
    expect(toastInfo).toHaveBeenCalledWith(ACTIVITY_TEXTS.mobileOnly, {
      description: ACTIVITY_TEXTS.staysUnread,
    });
    expect(patches()).toHaveLength(0);
    expect(row('Sarlavha b')).toHaveAttribute('data-unread');
  });

  it('draws only the rows near the window of a long list, under their day headings', async () => {
    const many = Array.from({ length: 400 }, (_, index) => item(`n${String(index)}`));
    showActivity(() => pending(), many);
    await screen.findByText(`400${ACTIVITY_TEXTS.newCount}`);
    expect(screen.getByRole('heading', { name: 'Bugun', level: 2 })).toBeInTheDocument();
    const drawn = document.querySelectorAll('.activity-row').length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(many.length / 4);
    expect(screen.getByText('Sarlavha n0')).toBeInTheDocument();
  });

  it('heads the evening\'s notifications "Kecha" once the clock passes midnight', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: new Date(2026, 11, 15, 23, 59, 30) });
    const evening = new Date(2026, 11, 15, 23).toISOString();
    showActivity(() => pending(), [item('a', { createdAt: evening })]);
    await screen.findByRole('heading', { name: 'Bugun', level: 2 });
    act(() => {
      vi.advanceTimersByTime(60_000);
    });
    expect(await screen.findByRole('heading', { name: 'Kecha', level: 2 })).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Bugun', level: 2 })).toBeNull();
  });

  // Headings take lines of the list too: however the days fall, the next notification may lie
  // beyond the drawn lines when Tab is pressed. Some 120 key presses, each drawing rows, outlast
  // the usual limit on a loaded machine.
  it.each([
    ['all on one day', () => 0],
    ['each on a day of its own', (index: number) => index],
    ['three a day', (index: number) => Math.floor(index / 3)],
    ['a long day, then one a day', (index: number) => Math.max(0, index - 24)],
  ])(
    'lets Tab and Shift+Tab walk every loaded notification, %s',
    { timeout: 90_000 },
    async (_layout, daysBack) => {
      const many = Array.from({ length: 60 }, (_, index) =>
        item(`n${String(index)}`, {
          createdAt: new Date(
            NOW.getTime() - daysBack(index) * 86_400_000 - index * 60_000,
          ).toISOString(),
        }),
      );
      // jsdom neither lays out nor scrolls: the page's scroller is given a window's box, and takes
      // the list's scroll and tells the list so.
      Object.defineProperty(Element.prototype, 'scrollTo', {
        configurable: true,
        value(this: Element, options?: ScrollToOptions) {
          this.scrollTop = options?.top ?? 0;
          this.dispatchEvent(new Event('scroll'));
        },
      });
      onTestFinished(() => {
        Reflect.deleteProperty(Element.prototype, 'scrollTo');
      });
      showActivity(() => pending(), many, 'next');
      await screen.findByText(`60${ACTIVITY_TEXTS.newCount}`);
      const scroller = document.querySelector('.activity-page');
      if (!(scroller instanceof HTMLElement)) throw new Error('no scroller');
      const box = { offsetHeight: WINDOW.viewportHeight, scrollHeight: 4 * 60 * WINDOW.itemHeight };
      for (const [name, value] of Object.entries(box)) {
        Object.defineProperty(scroller, name, { configurable: true, value });
      }
      scroller.getBoundingClientRect = () => new DOMRect(0, 0, 800, WINDOW.viewportHeight);
      const rowTitle = () =>
        document.activeElement?.classList.contains('activity-row') === true
          ? document.activeElement.querySelector('strong')?.textContent
          : document.activeElement?.textContent;
      screen.getByText('Sarlavha n0').closest('button')?.focus();
      for (let index = 1; index < many.length; index += 1) {
        await userEvent.tab();
        await waitFor(() => {
          expect(rowTitle()).toBe(`Sarlavha n${String(index)}`);
        });
      }
      expect(document.querySelectorAll('.activity-row').length).toBeLessThan(many.length);
      await userEvent.tab();
      expect(rowTitle()).toBe(ACTIVITY_TEXTS.more);

      await userEvent.tab({ shift: true });
      expect(rowTitle()).toBe('Sarlavha n59');
      for (let index = many.length - 2; index >= 0; index -= 1) {
        await userEvent.tab({ shift: true });
        await waitFor(() => {
          expect(rowTitle()).toBe(`Sarlavha n${String(index)}`);
        });
      }
    },
  );
});
