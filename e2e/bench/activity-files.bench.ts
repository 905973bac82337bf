// Benchmark: the activity page holding 2,000 notifications (a filter change, marking all read, the
// next page) and the files page holding 1,000 tiles (the next page), in headless Chromium with the
// built client against the stand-in. Prints the longest main-thread task of each step and fails
// when one passes 50 ms, and counts the thumbnails loaded: only those near the viewport may be.
//   node --import tsx e2e/bench/activity-files.bench.ts     (needs dist/ from `npm run build`)
import type { Page, Route } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import { LONG_TASK_MS, takeLongTasks, watchLongTasks } from '../support/long-tasks';

const NOTIFICATIONS = 2_000;
const TILES = 1_000;
const NEXT_PAGE = 40;
// The browser loads lazy pictures up to a few screens ahead (a few rows of tiles each); a count
// near all of them means lazy loading failed.
const THUMBNAILS_NEAR_VIEWPORT = 300;
const WAIT = { timeout: 120_000 } as const;
const KINDS = ['MESSAGE', 'MENTION', 'POST_LIKE', 'FOLLOW', 'MISSED_CALL', 'SYSTEM'];
const HOUR_MS = 3_600_000;

function notifications(first: number, count: number) {
  return Array.from({ length: count }, (_, index) => {
    const number = first + index;
    return {
      id: `bench-n-${String(number)}`,
      type: KINDS[number % KINDS.length] ?? 'SYSTEM',
      priority: 'NORMAL',
      title: `Dilnoza Yusupova ${String(number + 1)}`,
      body: 'Kechqurun qo‘ng‘iroq qilaman.',
      deepLink: number % 3 === 0 ? '/chat/c-dilnoza' : null,
      target: null,
      actor: null,
      isRead: number % 2 === 0,
      readAt: null,
      groupCount: 1,
      metadata: {},
      createdAt: new Date(Date.now() - number * HOUR_MS).toISOString(),
    };
  });
}

function tiles(origin: string, first: number, count: number) {
  return Array.from({ length: count }, (_, index) => {
    const number = first + index;
    return {
      messageId: `bench-m-${String(number)}`,
      seq: String(100_000 - number),
      at: new Date(Date.now() - number * HOUR_MS).toISOString(),
      media: {
        id: `bench-f-${String(number)}`,
        kind: 'IMAGE',
        url: `${origin}/bench-media/${String(number)}.png`,
        thumbUrl: `${origin}/bench-thumbs/${String(number)}.jpg`,
        mimeType: 'image/png',
        width: 640,
        height: 480,
        durationMs: null,
      },
    };
  });
}

function answerWith(items: (cursor: string | null) => unknown) {
  return async (route: Route) => {
    if (route.request().method() !== 'GET') {
      await route.fallback();
      return;
    }
    const cursor = new URL(route.request().url()).searchParams.get('cursor');
    await route.fulfill({
      contentType: 'application/json',
      body: JSON.stringify({ data: items(cursor) }),
    });
  };
}

/** The longest task since the last call, after two more frames. */
async function longestTask(page: Page): Promise<number> {
  return (await takeLongTasks(page)).longest;
}

async function run(): Promise<number> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  const results: [string, number][] = [];
  const thumbnails = new Set<string>();
  try {
    const context = await signedInBuiltClientContext(browser, new StandInControl(service.url));
    const page = await context.newPage();
    await page.route(
      '**/api/v1/*/notifications?**',
      answerWith((cursor) =>
        cursor === null
          ? {
              items: notifications(0, NOTIFICATIONS),
              nextCursor: 'next',
              hasMore: true,
              unreadCount: NOTIFICATIONS / 2,
            }
          : {
              items: notifications(NOTIFICATIONS, NEXT_PAGE),
              nextCursor: null,
              hasMore: false,
              unreadCount: NOTIFICATIONS / 2,
            },
      ),
    );
    await page.route(
      '**/api/v1/*/chat/conversations/c-oila/media**',
      answerWith((cursor) =>
        cursor === null
          ? { items: tiles(service.url, 0, TILES), nextCursor: 'next', hasMore: true }
          : { items: tiles(service.url, TILES, NEXT_PAGE), nextCursor: null, hasMore: false },
      ),
    );
    await page.route('**/bench-thumbs/**', async (route) => {
      thumbnails.add(route.request().url());
      await route.fulfill({ status: 404, body: '' });
    });
    const rail = (label: string) =>
      page
        .getByRole('navigation', { name: "Asosiy bo'limlar" })
        .getByRole('button', { name: label, exact: true });

    await page.goto(app.url);
    await rail('Faollik').click(WAIT);
    await page.getByRole('button', { name: "Yana ko'rsatish" }).waitFor(WAIT);
    await watchLongTasks(page);

    await page.getByRole('button', { name: 'Eslatmalar' }).click(WAIT);
    await page.getByRole('button', { name: 'Eslatmalar', pressed: true }).waitFor(WAIT);
    results.push(['activity filter change', await longestTask(page)]);
    await page.getByRole('button', { name: 'Barchasi', exact: true }).click(WAIT);
    await longestTask(page);

    await page.getByRole('button', { name: "Yana ko'rsatish" }).click(WAIT);
    await page
      .getByRole('button', { name: "Yana ko'rsatish" })
      .waitFor({ ...WAIT, state: 'detached' });
    results.push(['activity page append', await longestTask(page)]);

    await page.getByRole('button', { name: "Hammasini o'qildi qilish" }).click(WAIT);
    await page
      .locator('.activity-row[data-unread]')
      .first()
      .waitFor({ ...WAIT, state: 'detached' });
    results.push(['activity mark all read', await longestTask(page)]);

    await rail('Chat').click(WAIT);
    await page
      .locator('button.conversation-row')
      .filter({ has: page.locator('.conversation-row-title').getByText('Oila', { exact: true }) })
      .click(WAIT);
    await rail('Fayllar').click(WAIT);
    await page.getByText(`${String(TILES)} ta fayl`).waitFor(WAIT);
    await longestTask(page);
    await page.getByRole('button', { name: 'Yana fayllar' }).click(WAIT);
    await page.getByText(`${String(TILES + NEXT_PAGE)} ta fayl`).waitFor(WAIT);
    results.push(['files page append', await longestTask(page)]);
    await context.close();
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
  for (const [step, worst] of results) {
    console.log(
      `${step}: longest task ${worst.toFixed(0)} ms${worst > LONG_TASK_MS ? ' (OVER)' : ''}`,
    );
  }
  console.log(
    `thumbnails loaded of ${String(TILES + NEXT_PAGE)} tiles: ${String(thumbnails.size)}`,
  );
  const worst = Math.max(...results.map(([, ms]) => ms));
  return thumbnails.size > THUMBNAILS_NEAR_VIEWPORT ? Number.POSITIVE_INFINITY : worst;
}

if ((await run()) > LONG_TASK_MS) process.exit(1);
