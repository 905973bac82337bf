// Benchmark: the feed scrolled from top to bottom through 2,000 posts (pages of 24), in headless
// Chromium with the built client against the stand-in. Prints the most post cards mounted at
// once and the longest main-thread task, and fails when a task passes 50 ms or the mounted cards
// are not bounded.
//   node --import tsx e2e/bench/feed.bench.ts     (needs dist/ from `npm run build`)
import { StandInControl } from '../stand-in/control';
import { addFeedPosts } from '../stand-in/feed-control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import { LONG_TASK_MS, takeLongTasks, watchLongTasks } from '../support/long-tasks';

const POSTS = 2_000;
const MOUNTED_LIMIT = 60;
const SCROLL_STEP_PX = 2_000;
const END_TEXT = "Lentadagi barcha postlarni ko'rdingiz";
const WAIT = { timeout: 120_000 } as const;
const SCROLL_LIMIT_MS = 540_000;

interface Outcome {
  readonly worstTask: number;
  readonly mounted: number;
}

async function scrollThrough(): Promise<Outcome> {
  const service = await startStandIn({ port: 0 });
  const app = await startStandIn({ port: 0, staticDir: 'dist' });
  const browser = await launchBrowser();
  try {
    const control = new StandInControl(service.url);
    const context = await signedInBuiltClientContext(browser, control);
    // After the reset the context's sign-in made: the long feed belongs to this world.
    await addFeedPosts(service.url, POSTS);
    const page = await context.newPage();
    await page.goto(app.url);
    await page
      .getByRole('navigation', { name: "Asosiy bo'limlar" })
      .getByRole('button', { name: 'Lenta', exact: true })
      .click();
    await page.locator('article.feed-post').first().waitFor(WAIT);
    await watchLongTasks(page);

    const started = Date.now();
    let mounted = 0;
    const end = page.getByText(END_TEXT);
    while (!(await end.isVisible())) {
      mounted = Math.max(
        mounted,
        await page.locator('main.tavlo-feed-page').evaluate((main, step) => {
          main.scrollTop += step;
          return main.querySelectorAll('article.feed-post').length;
        }, SCROLL_STEP_PX),
      );
      // A frame to draw what came into view.
      await page.evaluate(
        () =>
          new Promise<void>((resolve) => {
            requestAnimationFrame(() => {
              resolve();
            });
          }),
      );
      if (Date.now() - started > SCROLL_LIMIT_MS) throw new Error('the end of the feed never came');
    }
    const wall = Date.now() - started;
    const tasks = await takeLongTasks(page);
    const worstTask = tasks.longest;
    console.log(
      `scrolling ${String(POSTS)} posts: ${String(wall)} ms in all, at most ${String(mounted)} ` +
        `cards mounted, ${String(tasks.count)} tasks over 50 ms, longest ${worstTask.toFixed(0)} ms` +
        (worstTask > LONG_TASK_MS ? ' (OVER)' : '') +
        (mounted > MOUNTED_LIMIT ? ' (UNBOUNDED)' : ''),
    );
    await context.close();
    return { worstTask, mounted };
  } finally {
    await browser.close();
    await app.close();
    await service.close();
  }
}

const outcome = await scrollThrough();
if (outcome.worstTask > LONG_TASK_MS || outcome.mounted > MOUNTED_LIMIT) process.exit(1);
