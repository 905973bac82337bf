// Benchmark: a restaurant menu of 1,000 dishes in the menu manager, in headless Chromium on the
// menu test page with React's production build; one dish's stock is switched off and on again.
// Prints the longest main-thread task of the toggles and fails when one passes 50 ms.
//   node --import tsx e2e/bench/menu.bench.ts
import type { Route } from 'playwright-core';
import { launchBrowser } from '../support/browser';
import { serveTestPages } from '../support/pages';
import {
  describeLongTasks,
  LONG_TASK_MS,
  takeLongTasks,
  watchLongTasks,
} from '../support/long-tasks';

const DISHES = 1000;
const SECTIONS = ['Issiq taomlar', 'Salatlar', 'Shashliklar', 'Ichimliklar', 'Shirinliklar'];
const TOGGLES = 6;
const SEED_TIME = '2026-03-01T08:00:00.000Z';

function dish(index: number) {
  const section = SECTIONS[index % SECTIONS.length] ?? null;
  return {
    id: `dish-${String(index)}`,
    name: `Taom ${String(index + 1)}`,
    description: index % 3 === 0 ? null : "Mol go'shti, sabzavotlar va maxsus sous",
    priceTiyin: (20_000 + (index % 40) * 1_000) * 100,
    currency: 'UZS',
    section,
    order: index,
    isAvailable: index % 50 !== 7,
    outOfStockUntil: null,
    isOrderable: index % 50 !== 7,
    photo: null,
    createdAt: SEED_TIME,
    updatedAt: SEED_TIME,
  };
}

const VIEWER = {
  id: 'u-bench',
  phone: '+998901234567',
  username: 'bench',
  displayName: 'Bench',
  bio: null,
  avatarUrl: null,
  avatarBlurhash: null,
  locale: 'UZ',
  profileVisibility: 'PUBLIC',
  isVerified: false,
  isOfficial: false,
  isModerator: false,
  isSuperAdmin: false,
  lastSeenAt: null,
};

async function main(): Promise<void> {
  const items = Array.from({ length: DISHES }, (_, index) => dish(index));
  const menu: { items: typeof items; sections: { title: string; items: typeof items }[] } = {
    items,
    sections: SECTIONS.map((title) => ({
      title,
      items: items.filter((item) => item.section === title),
    })),
  };
  const pages = await serveTestPages('http://127.0.0.1:9', { production: true });
  const browser = await launchBrowser();
  let over: boolean;
  try {
    const page = await browser.newPage();
    // The service's answer to a stock switch: the dish with the stock asked for.
    await page.route('**/menu/*/stock', async (route: Route) => {
      const id = /menu\/([^/]+)\/stock/.exec(route.request().url())?.[1] ?? '';
      const body = route.request().postDataJSON() as { inStock: boolean };
      const index = Number(id.replace('dish-', ''));
      const answer = { ...dish(index), isOrderable: body.inStock };
      items[index] = answer;
      menu.sections = SECTIONS.map((title) => ({
        title,
        items: items.filter((item) => item.section === title),
      }));
      await route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ data: answer }),
      });
    });
    // The test page is compiled on first load; a loaded machine takes its time.
    // The refetch after each switch: the whole menu as the service holds it now.
    await page.route('**/food/venues/*/menu?*', async (route: Route) => {
      await route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ data: menu }),
      });
    });
    await page.goto(`${pages.url}/menu.html`, { timeout: 180_000 });
    await page.waitForFunction(() => window.tavloMenu);
    await page.evaluate(
      ([given, viewer]) => {
        window.tavloMenu?.drawMenu(given, viewer);
      },
      [menu, VIEWER] as const,
    );
    const target = page.getByRole('switch', { name: 'Taom 501: mavjudlik' });
    await target.waitFor();
    await watchLongTasks(page);

    const started = Date.now();
    for (let toggle = 0; toggle < TOGGLES; toggle += 1) {
      const next = toggle % 2 === 0 ? "Yo'q" : 'Bor';
      await target.click();
      await page.waitForFunction(
        ([label, text]) =>
          [...document.querySelectorAll('[role="switch"]')].some(
            (element) =>
              element.getAttribute('aria-label') === label &&
              element.textContent === text &&
              !(element as HTMLButtonElement).disabled,
          ),
        ['Taom 501: mavjudlik', next] as const,
      );
    }
    const wall = Date.now() - started;
    const tasks = await takeLongTasks(page);
    over = tasks.longest > LONG_TASK_MS;
    console.log(
      describeLongTasks(
        `switching one dish's stock ${String(TOGGLES)} times in a menu of ${String(DISHES)}`,
        wall,
        tasks,
      ),
    );
  } finally {
    await browser.close();
    await pages.close();
  }
  if (over) process.exit(1);
}

await main();
