// Reading a conversation in the built client against the stand-in: opening with unread messages,
// the newest message brought wholly into view by a send and by the back-to-latest button,
// paging back without moving the rows in view, a new message while scrolled up, read marks,
// jumps, the header's polled states, and an accessibility scan of the panel. The members dialog
// is in conversation-members.spec.ts.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne } from './support/exactly-one';
import { useConversationPanes, WAIT } from './support/conversation-panes';
import { messageJson } from './support/message-json';
import { timelineControl } from './support/timeline-control';

const standIn = standInFromEnvironment();
const control = timelineControl(standIn.url);
const screenshots = fileURLToPath(new URL('../test-results/timeline/', import.meta.url));
const MESSAGES_PATH = '/chat/conversations/c-oila/messages';

let page: Page;
const { openOila } = useConversationPanes(screenshots, standIn, (opened) => {
  page = opened;
});

const list = () => page.locator('.message-virtuoso');
const scroller = () => page.locator('.message-virtuoso');

/** The first row whose top is inside the list's view, and that top relative to the list. */
async function topVisibleRow(): Promise<{ id: string; offset: number }> {
  return scroller().evaluate((element) => {
    const box = element.getBoundingClientRect();
    for (const row of element.querySelectorAll<HTMLElement>('[data-message-id]')) {
      const top = row.getBoundingClientRect().top;
      if (top >= box.top) return { id: row.dataset.messageId ?? '', offset: top - box.top };
    }
    return { id: '', offset: 0 };
  });
}

/** The top row once reads a few frames apart agree three times: the list may still be moving. */
async function settledTopRow(): Promise<{ id: string; offset: number }> {
  let last = await topVisibleRow();
  let agreed = 0;
  await expect
    .poll(async () => {
      await scroller().evaluate(
        () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
      );
      const next = await topVisibleRow();
      agreed = next.id === last.id && Math.abs(next.offset - last.offset) < 0.5 ? agreed + 1 : 0;
      last = next;
      return agreed;
    }, WAIT)
    .toBeGreaterThanOrEqual(3);
  return last;
}

async function offsetOf(id: string): Promise<number | null> {
  return scroller().evaluate((element, messageId) => {
    const row = element.querySelector(`[data-message-id="${messageId}"]`);
    return row === null
      ? null
      : row.getBoundingClientRect().top - element.getBoundingClientRect().top;
  }, id);
}

interface LastRow {
  readonly text: string;
  readonly whole: boolean;
  readonly bottom: number;
}

/** The last row drawn in the list: its text, and whether it lies wholly inside the list's box. */
async function lastRow(): Promise<LastRow> {
  return scroller().evaluate((element) => {
    const box = element.getBoundingClientRect();
    const rows = element.querySelectorAll<HTMLElement>('[data-message-id]');
    const row = rows[rows.length - 1];
    if (row === undefined) return { text: '', whole: false, bottom: 0 };
    const rowBox = row.getBoundingClientRect();
    return {
      text: row.textContent,
      // A pixel of slack: the rows' heights are fractional, the scroll position is not.
      whole: rowBox.top >= box.top - 1 && rowBox.bottom <= box.bottom + 1,
      bottom: box.bottom - rowBox.bottom,
    };
  });
}

/**
 * Waits until the newest message, containing `text`, is drawn wholly inside the list, then until
 * reads a few frames apart agree three times, and checks it is still whole: rows measured after
 * a move may push the end down again.
 */
async function expectLatestWhole(text: string): Promise<void> {
  await expect
    .poll(async () => {
      const row = await lastRow();
      return row.text.includes(text) && row.whole;
    }, WAIT)
    .toBe(true);
  let last = await lastRow();
  let agreed = 0;
  await expect
    .poll(async () => {
      await scroller().evaluate(
        () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
      );
      const next = await lastRow();
      agreed =
        next.text === last.text && Math.abs(next.bottom - last.bottom) < 0.5 ? agreed + 1 : 0;
      last = next;
      return agreed;
    }, WAIT)
    .toBeGreaterThanOrEqual(3);
  expect(last.text).toContain(text);
  expect(last.whole).toBe(true);
}

/** A message of Malika's as the service gives it once its link preview is made. */
function linkedMessage(message: { id: string; seq: string; createdAt: string }, body: string) {
  return messageJson(message.id, {
    seq: message.seq,
    body,
    createdAt: message.createdAt,
    linkPreviewState: 'ready',
    linkPreviews: [
      {
        url: 'https://tavlo.uz/yangi',
        kind: 'web',
        title: 'Tavlo yangi',
        description: "Yangi bo'limlar va imkoniyatlar haqida",
        image: null,
        siteName: 'tavlo.uz',
      },
    ],
  });
}

async function olderPageRequests(): Promise<number> {
  const asked = await standIn.requests(MESSAGES_PATH);
  return asked.filter((request) => request.method === 'GET' && 'beforeSeq' in request.query).length;
}

/** Scrolls to the top until `pages` older pages have been asked for and drawn. */
async function pageBack(pages: number): Promise<void> {
  await expect
    .poll(
      async () => {
        await scroller().evaluate((element) => {
          const inner = element.querySelector('[data-virtuoso-scroller]') ?? element;
          inner.scrollTop = 0;
          element.scrollTop = 0;
        });
        return olderPageRequests();
      },
      { timeout: 20_000 },
    )
    .toBeGreaterThanOrEqual(pages);
  await expect.poll(() => page.locator('.history-loader [role="status"]').count(), WAIT).toBe(0);
}

describe('opening a conversation', () => {
  it('centres the unread divider, counts the new messages, then offers the latest @clock', async () => {
    await control.seed('c-oila', 120, 20);
    await openOila();
    const divider = page.locator('.unread-divider');
    await divider.waitFor(WAIT);
    expect(await divider.textContent()).toBe('Yangi xabarlar');
    // Centred: the divider sits in the list's middle third.
    const [box, dividerBox] = await Promise.all([list().boundingBox(), divider.boundingBox()]);
    if (box === null || dividerBox === null) throw new Error('the list or divider has no box');
    expect(dividerBox.y).toBeGreaterThan(box.y + box.height / 4);
    expect(dividerBox.y).toBeLessThan(box.y + (box.height * 3) / 4);
    const back = page.locator('button.chat-back-to-latest');
    await expect.poll(() => back.textContent(), WAIT).toBe('20 ta yangi xabar');
    await page.screenshot({ path: `${screenshots}unread.png` });

    await back.click();
    await expect.poll(() => back.count(), WAIT).toBe(0);
    await scroller().evaluate((element) => {
      element.scrollTop = Math.max(0, element.scrollTop - 1500);
    });
    await expect.poll(() => back.textContent(), WAIT).toBe('Oxirgi xabarlar');
  });

  it('sent at the unread divider, the message comes wholly into view and stays there', async () => {
    await control.seed('c-oila', 120, 20);
    await openOila();
    await page.locator('.unread-divider').waitFor(WAIT);
    const back = page.locator('button.chat-back-to-latest');
    await expect.poll(() => back.textContent(), WAIT).toBe('20 ta yangi xabar');

    const composer = page.locator('.conversation-panel > .composer-wrap');
    await composer.locator('[contenteditable="true"]').click();
    await page.keyboard.type('Divanda yozildi');
    await composer.getByRole('button', { name: 'Yuborish' }).click();
    await expectLatestWhole('Divanda yozildi');
    await expect.poll(() => back.count(), WAIT).toBe(0);
  });

  it('"21 ta yangi xabar" and "Oxirgi xabarlar" keep the last message wholly above the composer, as its link preview arrives', async () => {
    await control.seed('c-oila', 120, 20);
    const body = 'Yangi sahifa: https://tavlo.uz/yangi';
    const linked = await control.cardMessage(
      'c-oila',
      { linkPreviewState: 'pending', linkPreviews: [] },
      { body, userId: 'u-malika' },
    );
    await openOila();
    await page.locator('.unread-divider').waitFor(WAIT);
    const back = page.locator('button.chat-back-to-latest');
    await expect.poll(() => back.textContent(), WAIT).toBe('21 ta yangi xabar');

    // The preview is asked for once the row is drawn, and comes late: the row grows after the
    // move has ended.
    await standIn.script({
      method: 'GET',
      path: MESSAGES_PATH,
      status: 200,
      delayMs: 2000,
      body: {
        data: {
          items: [linkedMessage(linked, body)],
          hasMore: true,
          nextBeforeSeq: linked.seq,
          latestSeq: linked.seq,
        },
      },
    });
    // By pointer: the smooth move.
    await back.click();
    await page.getByRole('link', { name: 'Tavlo yangi havolasini ochish' }).waitFor(WAIT);
    await expectLatestWhole('Tavlo yangi');

    // Far up, then back from the keyboard: the instant move.
    await scroller().evaluate((element) => {
      element.scrollTop = Math.max(0, element.scrollTop - 3000);
    });
    await expect.poll(() => back.textContent(), WAIT).toBe('Oxirgi xabarlar');
    await back.focus();
    await page.keyboard.press('Enter');
    await expectLatestWhole('Tavlo yangi');
  });

  it('marks the last visible message read with one POST per mark', async () => {
    await control.seed('c-oila', 10, 3);
    await openOila();
    await expect
      .poll(async () => (await standIn.requests('/chat/conversations/c-oila/read')).length, WAIT)
      .toBeGreaterThan(0);
    const reads = await standIn.requests('/chat/conversations/c-oila/read');
    expect(reads.every((request) => request.method === 'POST')).toBe(true);
    // The composer below may settle after the first mark and show one more row: a later mark
    // may follow, but never the same one twice.
    const marks = reads.map((request) => JSON.stringify(request.body));
    expect(new Set(marks).size).toBe(marks.length);
  });

  it('shows the beginning once the oldest page is loaded', async () => {
    await openOila();
    const total = 4 * 60;
    await pageBack(Math.ceil(total / 50));
    await page.getByText('Suhbat shu yerdan boshlangan').waitFor(WAIT);
  });
});

describe('paging and new messages', () => {
  it('keeps the message in view when an older page is prepended @clock', async () => {
    await openOila();
    await pageBack(1);
    // The next older page comes late, so the row at the top is read before it lands.
    await standIn.script({ method: 'GET', path: MESSAGES_PATH, delayMs: 3000 });
    await scroller().evaluate((element) => {
      element.scrollTop = 0;
    });
    // The row is read once the list has drawn the top (the older page is on its way), not from
    // the rows it had drawn before the scroll, which a busy machine may still show.
    await page.locator('.history-loader [role="status"]').waitFor(WAIT);
    await scroller().evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
    );
    const top = await topVisibleRow();
    await expect.poll(olderPageRequests, WAIT).toBeGreaterThanOrEqual(2);
    await expect.poll(() => page.locator('.history-loader [role="status"]').count(), WAIT).toBe(0);
    const height = await scroller().evaluate((element) => element.clientHeight);
    const after = await offsetOf(top.id);
    expect(after).not.toBeNull();
    expect(after ?? -1).toBeGreaterThanOrEqual(0);
    expect(after ?? height).toBeLessThan(height);
  });

  it('scrolled up two pages, a new message leaves the top row in place and costs few requests @clock', async () => {
    await openOila();
    await pageBack(2);
    // Away from the top, so that no further page is on its way while the row is measured.
    await scroller().evaluate((element) => {
      element.scrollTop += 600;
    });
    await expect.poll(() => page.locator('.history-loader [role="status"]').count(), WAIT).toBe(0);
    const requestsBefore = await olderPageRequests();
    const top = await settledTopRow();
    await standIn.clearRequests();
    await control.message('c-oila', 'Kechki ovqat tayyor!', 'u-malika');
    // The refetch asks for the newest page only; the older pages are kept.
    const asked = await standIn.waitForRequests(
      MESSAGES_PATH,
      (request) => request.status !== null,
    );
    expect(asked.length).toBeLessThanOrEqual(2);
    // Measured once the answered page is drawn and the list is still again.
    await settledTopRow();
    const after = await offsetOf(top.id);
    expect(after).not.toBeNull();
    expect(Math.abs((after ?? 0) - top.offset)).toBeLessThan(2);
    expect(requestsBefore).toBeGreaterThanOrEqual(2);
  });
});

describe('accessibility', () => {
  it('finds nothing serious in the welcome view and the open conversation', async () => {
    await page.locator('.conversation-welcome').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await openOila();
    expect(await blockingViolations(page)).toEqual([]);
  });
});

describe('jumps', () => {
  it("a jump's row takes the focus once the list has measured it", async () => {
    const pinned = await control.pinOnly('c-oila', 20);
    await openOila();
    // Pressed with the focus on the page (a pointer press keeps it on the bar, for the next pin).
    await page.locator('button.pinned-message-bar').evaluate((bar: HTMLElement) => {
      if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
      bar.click();
    });
    const row = list().locator(`[data-message-id="${pinned.id}"]`);
    await row.and(page.locator('.message-row-highlighted')).waitFor(WAIT);
    await expect
      .poll(() => row.evaluate((element) => document.activeElement === element), WAIT)
      .toBe(true);
    const [box, rowBox] = await Promise.all([list().boundingBox(), row.boundingBox()]);
    if (box === null || rowBox === null) throw new Error('the list or the row has no box');
    expect(rowBox.y + rowBox.height).toBeGreaterThan(box.y);
    expect(rowBox.y).toBeLessThan(box.y + box.height);
  });
});

describe('older pages', () => {
  it('shows a failed older page (4xx) and loads it on retry @clock', async () => {
    await openOila();
    await standIn.script({
      method: 'GET',
      path: MESSAGES_PATH,
      status: 400,
      body: { message: "So'rov noto'g'ri", code: 'VALIDATION_FAILED' },
    });
    await scroller().evaluate((element) => {
      element.scrollTop = 0;
    });
    const loader = page.locator('.history-loader');
    await loader.getByRole('alert').filter({ hasText: 'Eski xabarlar yuklanmadi.' }).waitFor(WAIT);
    const before = await olderPageRequests();
    await loader.getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(olderPageRequests, WAIT).toBe(before + 1);
    await expect.poll(() => loader.getByRole('alert').count(), WAIT).toBe(0);
    const asked = (await standIn.requests(MESSAGES_PATH)).filter(
      (request) => 'beforeSeq' in request.query,
    );
    // The retry asks for the very page that failed.
    expect(new Set(asked.map((request) => request.query.beforeSeq)).size).toBe(1);
  });
});

describe('header states on the page clock', () => {
  it('follows a group call starting and ending at the 15 s poll @clock', async () => {
    await page.clock.install();
    await openOila();
    const header = page.locator('#conversation-heading');
    await header.getByRole('button', { name: "Guruh audio qo'ng'irog'i" }).waitFor(WAIT);
    await header.getByRole('button', { name: "Guruh video qo'ng'irog'i" }).waitFor(WAIT);

    await control.groupCall('c-oila', true, ['u-jasur', 'u-malika']);
    await page.clock.fastForward(15_000);
    const join = header.locator('button.group-call-join-button');
    await expect.poll(() => join.textContent(), WAIT).toBe("Qo'ng'iroqqa qo'shilish · 2");
    expect(await header.getByRole('button', { name: "Guruh audio qo'ng'irog'i" }).count()).toBe(0);

    await control.groupCall('c-oila', false);
    await page.clock.fastForward(15_000);
    await header.getByRole('button', { name: "Guruh audio qo'ng'irog'i" }).waitFor(WAIT);
    expect(await join.count()).toBe(0);
  });

  it('follows the DM partner going offline at the 30 s poll @clock', async () => {
    await page.clock.install();
    await page.locator('button.conversation-row', { hasText: 'Dilnoza' }).first().click();
    const subtitle = page.locator('#conversation-heading .conversation-header-subtitle');
    await expect.poll(() => subtitle.textContent(), WAIT).toBe('Hozir onlayn');
    const lastActiveAt = '2025-03-08T07:45:00Z';
    await standIn.script({
      method: 'GET',
      path: '/chat/presence',
      status: 200,
      body: { data: [{ userId: 'u-dilnoza', isOnline: false, lastActiveAt }] },
      // Other presence readers may ask in between; every answer says the same.
      times: 20,
    });
    await page.clock.fastForward(30_000);
    const local = await page.evaluate((at) => {
      const date = new Date(at);
      const two = (value: number) => String(value).padStart(2, '0');
      return `${two(date.getDate())}.${two(date.getMonth() + 1)} ${two(date.getHours())}:${two(date.getMinutes())}`;
    }, lastActiveAt);
    await expect.poll(() => subtitle.textContent(), WAIT).toBe(`Oxirgi faollik ${local}`);
  });
});

describe('Ctrl+F', () => {
  it('opens the search pane, and does nothing while a dialog is open', async () => {
    await openOila();
    const pane = page.getByRole('complementary', { name: 'Suhbatdagi xabarlarni qidirish' });
    // The inspector is a dialog too.
    await page.getByRole('button', { name: '4 ishtirokchi' }).click();
    await page.locator('dialog.inspector-dialog[open]').waitFor(WAIT);
    await page.keyboard.press('Control+f');
    // Two frames: a pane the key opened would be drawn by then.
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          requestAnimationFrame(() => {
            requestAnimationFrame(() => {
              resolve();
            });
          });
        }),
    );
    expect(await pane.count()).toBe(0);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('dialog[open]').count(), WAIT).toBe(0);

    await page.keyboard.press('Control+f');
    await pane.waitFor(WAIT);
    await pane.getByRole('button', { name: 'Qidirishni yopish' }).click();
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.id), WAIT)
      .toBe('conversation-search-trigger');
  });
});

describe('read marks', () => {
  interface ReadTiming {
    start: number;
    end: number;
  }
  interface Recorder {
    reads: ReadTiming[];
    firstPage: number | null;
    away: boolean;
  }

  /**
   * Notes, in the page's own time, when the first page of messages arrives and when each read
   * mark starts and ends; `hasFocus` answers from a switch the test turns.
   */
  async function record(): Promise<void> {
    await page.evaluate(() => {
      const recorder: Recorder = { reads: [], firstPage: null, away: false };
      Object.assign(window, { timelineRecorder: recorder });
      document.hasFocus = () => !recorder.away;
      const original = window.fetch.bind(window);
      window.fetch = async (input, init) => {
        const url = input instanceof Request ? input.url : String(input);
        if (/\/chat\/conversations\/[^/]+\/messages(\?|$)/.test(url)) {
          const response = await original(input, init);
          recorder.firstPage ??= performance.now();
          return response;
        }
        if (!/\/chat\/conversations\/[^/]+\/read$/.test(url)) return original(input, init);
        const timing = { start: performance.now(), end: 0 };
        recorder.reads.push(timing);
        try {
          return await original(input, init);
        } finally {
          timing.end = performance.now();
        }
      };
    });
  }

  const recorded = () =>
    page.evaluate(() => (window as unknown as { timelineRecorder: Recorder }).timelineRecorder);
  const finishedReads = async () => (await recorded()).reads.filter((read) => read.end > 0).length;

  it('sends the mark no sooner than 320 ms after the rows arrive, retrying at +300 and +600 ms', async () => {
    await control.seed('c-oila', 10, 3);
    await standIn.script({
      method: 'POST',
      path: '/chat/conversations/c-oila/read',
      status: 503,
      body: { message: 'Xizmat vaqtincha ishlamayapti', code: 'UNAVAILABLE' },
      times: 2,
    });
    await record();
    await openOila();
    // A row settling into view after the first mark may earn a later mark of its own.
    await expect.poll(finishedReads, { timeout: 20_000 }).toBeGreaterThanOrEqual(3);
    const { reads, firstPage } = await recorded();
    const [first, second, third] = reads;
    if (firstPage === null || !first || !second || !third) throw new Error('timings missing');
    // The quiet moment starts when the list reports its visible range, which comes after the
    // rows arrive and may come before React has drawn them, so it is measured from the arrival.
    // The page's timers may fire a fraction of a millisecond early against these readings.
    const slack = 2;
    expect(first.start - firstPage).toBeGreaterThanOrEqual(320 - slack);
    expect(second.start - first.end).toBeGreaterThanOrEqual(300 - slack);
    expect(third.start - second.end).toBeGreaterThanOrEqual(600 - slack);
    const posts = (await standIn.requests('/chat/conversations/c-oila/read')).slice(0, 3);
    expect(posts.map((request) => request.status)).toEqual([503, 503, 200]);
    // One mark, three attempts at the same sequence.
    expect(new Set(posts.map((request) => JSON.stringify(request.body))).size).toBe(1);
  });

  it('holds the mark while the window is unfocused and sends it on refocus', async () => {
    await control.seed('c-oila', 10, 3);
    await record();
    await page.evaluate(() => {
      (window as unknown as { timelineRecorder: Recorder }).timelineRecorder.away = true;
      window.dispatchEvent(new Event('blur'));
    });
    await openOila();
    // Well past the debounce: a mark that ignored the focus would have gone by now.
    await page.waitForTimeout(1_500);
    expect((await recorded()).reads).toEqual([]);

    const returned = await page.evaluate(() => {
      (window as unknown as { timelineRecorder: Recorder }).timelineRecorder.away = false;
      const at = performance.now();
      window.dispatchEvent(new Event('focus'));
      return at;
    });
    await expect.poll(finishedReads, WAIT).toBeGreaterThanOrEqual(1);
    const [read] = (await recorded()).reads;
    expect(read?.start ?? 0).toBeGreaterThanOrEqual(returned + 320);
    const marks = () => standIn.requests('/chat/conversations/c-oila/read');
    const mark = JSON.stringify((await marks())[0]?.body);
    // A later message earns a later mark, after a quiet moment of its own: a second of the
    // first mark, on a timer or not, would have gone out by then.
    await control.message('c-oila', 'Kechki ovqat tayyor!', 'u-malika');
    await expectExactlyOne(
      async () => (await marks()).filter((request) => JSON.stringify(request.body) === mark),
      () =>
        expect
          .poll(async () => (await marks()).some((r) => JSON.stringify(r.body) !== mark), WAIT)
          .toBe(true),
    );
  });
});
