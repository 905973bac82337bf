// A CPU profile of scrolling the timeline (2,000 messages) or the chat list (5,000
// conversations), for judging a change by where the work goes rather than by wall-clock time on a
// loaded machine. Build an unminified client first, so that functions keep their names:
//   npx vite build --outDir /tmp/profile-dist --sourcemap --minify false
//   node --import tsx e2e/bench/lists-profile.ts timeline /tmp/profile-dist
//   node --import tsx e2e/bench/lists-profile.ts chats /tmp/profile-dist
//   node --import tsx e2e/bench/lists-profile.ts filter /tmp/profile-dist   (a cached filter change)
// Prints the profile's total, the functions with the most self time and the ones with the most
// time including what they call, each as a share of the whole, and the rows mounted per step.
import type { CDPSession, Page, Route } from 'playwright-core';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { signedInBuiltClientContext } from '../support/built-client';
import { nextFrames } from '../support/long-tasks';
import { timelineControl } from '../support/timeline-control';
import { benchConversation } from './chat-list-data';

const [target = 'timeline', distDir = 'dist'] = process.argv.slice(2);
const MESSAGES = 2_000;
const CONVERSATIONS = 5_000;
const STEPS = 60;
const FILTER_ROUNDS = 10;
const TIMELINE_STEP_PX = 1_200;
const LIST_STEP_PX = 900;
const SAMPLE_INTERVAL_US = 200;
const SHOWN = 25;
const WAIT = { timeout: 120_000 } as const;

interface ProfileNode {
  readonly id: number;
  readonly callFrame: { functionName: string; url: string; lineNumber: number };
  readonly children?: number[];
}
interface Profile {
  readonly nodes: ProfileNode[];
  readonly samples: number[];
  readonly timeDeltas: number[];
}

function frameName(node: ProfileNode): string {
  const file = node.callFrame.url.split('/').pop() ?? '';
  return `${node.callFrame.functionName || '(anonymous)'} ${file}:${String(node.callFrame.lineNumber + 1)}`;
}

function report(profile: Profile): void {
  const parent = new Map<number, number>();
  const byId = new Map<number, ProfileNode>();
  for (const node of profile.nodes) {
    byId.set(node.id, node);
    for (const child of node.children ?? []) parent.set(child, node.id);
  }
  const self = new Map<string, number>();
  const total = new Map<string, number>();
  let all = 0;
  let idle = 0;
  profile.samples.forEach((id, index) => {
    const dt = profile.timeDeltas[index] ?? 0;
    const node = byId.get(id);
    if (node === undefined) return;
    const name = frameName(node);
    if (['(idle)', '(program)', '(garbage collector)'].some((skip) => name.startsWith(skip))) {
      if (name.startsWith('(idle)')) idle += dt;
      else all += dt;
      self.set(name, (self.get(name) ?? 0) + dt);
      return;
    }
    all += dt;
    self.set(name, (self.get(name) ?? 0) + dt);
    const seen = new Set<string>();
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) {
      const frame = byId.get(at);
      if (frame === undefined) break;
      const key = frameName(frame);
      if (seen.has(key)) continue;
      seen.add(key);
      total.set(key, (total.get(key) ?? 0) + dt);
    }
  });
  const ms = (us: number) => (us / 1000).toFixed(0);
  const share = (us: number) => `${((us / all) * 100).toFixed(1)} %`;
  console.log(`busy ${ms(all)} ms (idle ${ms(idle)} ms)`);
  console.log('-- self time');
  for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, SHOWN)) {
    console.log(`${share(us).padStart(7)} ${ms(us).padStart(6)} ms  ${name}`);
  }
  console.log('-- including callees');
  for (const [name, us] of [...total].sort((a, b) => b[1] - a[1]).slice(0, SHOWN * 8)) {
    console.log(`${share(us).padStart(7)} ${ms(us).padStart(6)} ms  ${name}`);
  }
}

async function profiled(page: Page, cdp: CDPSession, scroll: () => Promise<void>) {
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: SAMPLE_INTERVAL_US });
  await cdp.send('Profiler.start');
  await scroll();
  await nextFrames(page);
  const { profile } = await cdp.send('Profiler.stop');
  report(profile as unknown as Profile);
}

async function scrollBy(page: Page, list: string, rows: string, delta: number, steps: number) {
  let most = 0;
  for (let step = 0; step < steps; step += 1) {
    const mounted = await page.locator(list).evaluate(
      (scroller, query) => {
        scroller.scrollTop += query.delta;
        return scroller.querySelectorAll(query.rows).length;
      },
      { delta, rows },
    );
    most = Math.max(most, mounted);
    await nextFrames(page);
  }
  console.log(`at most ${String(most)} rows mounted over ${String(steps)} steps`);
}

const ALL = Array.from({ length: CONVERSATIONS }, (_, index) => benchConversation(index));
async function answerList(route: Route): Promise<void> {
  const data = { items: ALL, nextCursor: null, hasMore: false };
  await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ data }) });
}

const service = await startStandIn({ port: 0 });
const app = await startStandIn({ port: 0, staticDir: distDir });
const browser = await launchBrowser();
try {
  const control = new StandInControl(service.url);
  const context = await signedInBuiltClientContext(browser, control);
  const page = await context.newPage();
  await page.setViewportSize({ width: 1920, height: 1080 });
  if (target === 'filter') {
    // Switching between two filters whose lists are both in the cache.
    await page.route('**/api/v1/*/chat/conversations?**', answerList);
    await page.goto(app.url);
    await page.locator('.conversation-row').first().waitFor(WAIT);
    const quick = page.getByRole('group', { name: 'Tezkor suhbat filtrlari' });
    const toggle = async () => {
      await quick.getByRole('button', { name: "O'qilmagan" }).click();
      await page.locator('.conversation-section-toggle', { hasText: 'Natijalar' }).waitFor(WAIT);
      await nextFrames(page);
      await quick.getByRole('button', { name: 'Barchasi' }).click();
      await page.locator('.conversation-section-toggle', { hasText: 'Qadalgan' }).waitFor(WAIT);
      await nextFrames(page);
    };
    await toggle();
    const cdp = await context.newCDPSession(page);
    await profiled(page, cdp, async () => {
      for (let round = 0; round < FILTER_ROUNDS; round += 1) await toggle();
    });
  } else if (target === 'chats') {
    await page.route('**/api/v1/*/chat/conversations?**', answerList);
    await page.goto(app.url);
    await page.locator('.conversation-row').first().waitFor(WAIT);
    const cdp = await context.newCDPSession(page);
    await profiled(page, cdp, () =>
      scrollBy(page, '.conversation-list-virtuoso', '.conversation-row', LIST_STEP_PX, STEPS),
    );
  } else {
    const timeline = timelineControl(service.url);
    const existing = Number((await timeline.seed('c-oila', 0)).latestSeq);
    await timeline.seed('c-oila', Math.max(0, MESSAGES - existing), 0);
    await page.goto(app.url);
    await page.locator('button.conversation-row', { hasText: 'Oila' }).first().click();
    await page.locator('.message-virtuoso [data-message-id]').first().waitFor(WAIT);
    // Every page loaded first, so the profile holds rows rendering and not the stand-in's answers.
    await scrollBy(page, '.message-virtuoso', '[data-message-id]', -TIMELINE_STEP_PX * 4, 60);
    await page.locator('.message-virtuoso').evaluate((scroller) => {
      scroller.scrollTop = scroller.scrollHeight;
    });
    await nextFrames(page);
    const cdp = await context.newCDPSession(page);
    await profiled(page, cdp, () =>
      scrollBy(page, '.message-virtuoso', '[data-message-id]', -TIMELINE_STEP_PX, STEPS),
    );
  }
  await context.close();
} finally {
  await browser.close();
  await app.close();
  await service.close();
}
