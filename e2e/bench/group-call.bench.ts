// Benchmark: a group call of 50 in headless Chromium on the group-call test page with React's
// production build, against a stand-in of the service whose scripted room holds 49 other
// members; who speaks changes every 100 ms for 10 s. Prints the longest main-thread task while
// the speakers change and fails when one passes 50 ms.
//   node --import tsx e2e/bench/group-call.bench.ts
import { chromium } from 'playwright-core';
import type { GroupCallOnPage } from '../pages/group-call';
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../support/browser';
import { groupCallControl } from '../support/group-call-control';
import {
  describeLongTasks,
  LONG_TASK_MS,
  takeLongTasks,
  watchLongTasks,
} from '../support/long-tasks';
import { serveTestPages } from '../support/pages';

const MEMBERS = 50;
const CHANGE_EVERY_MS = 100;
const CHANGES = 100;
const GROUP = 'c-oila';
const LOAD = { timeout: 180_000 };
const FAKE_DEVICES = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];

const OTHERS = Array.from({ length: MEMBERS - 1 }, (_, index) => `bench-${String(index + 1)}`);

/** A few speakers at a time, moving through the room from one change to the next. */
function speakersAt(change: number): string[] {
  return OTHERS.filter((_, index) => (index + change) % 7 === 0);
}

function pause(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

async function main(): Promise<void> {
  const standIn = await startStandIn();
  const control = new StandInControl(standIn.url);
  const groupCalls = groupCallControl(standIn.url);
  const pages = await serveTestPages(standIn.url, { production: true });
  const browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, ...FAKE_DEVICES],
  });
  let over: boolean;
  try {
    const context = await browser.newContext({ permissions: ['microphone', 'camera'] });
    const page = await context.newPage();
    // The test page is compiled on first load; a loaded machine takes its time.
    await page.goto(`${pages.url}/group-call.html`, LOAD);
    await page.waitForFunction(() => window.tavloGroupCall !== undefined, null, LOAD);
    const { tokens } = await control.createSession('u-aziz');
    await page.evaluate(
      (stored) => (window.tavloGroupCall as GroupCallOnPage).signIn(stored),
      tokens,
    );
    await page.waitForFunction(() => window.tavloGroupCall?.connected() === true, null, LOAD);
    await page.evaluate((group) => {
      (window.tavloGroupCall as GroupCallOnPage).start(group, 'Oila', 'AUDIO');
    }, GROUP);
    await page.getByRole('button', { name: "Qo'ng'iroqni boshlash" }).click(LOAD);
    await page.getByRole('button', { name: 'Chiqish', exact: true }).waitFor(LOAD);
    const callId = (await groupCalls.running(GROUP))?.id ?? '';
    const script = (body: unknown) =>
      fetch(`${standIn.url}/__control/call-rooms/script`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ callId, script: body }),
      });
    for (const identity of OTHERS) {
      await script({ type: 'peer-joined', identity, name: `A'zo ${identity.slice(6)}` });
    }
    await page.waitForFunction(
      (count) =>
        document.querySelectorAll('.group-call-tile:not(.group-call-self)').length === count,
      OTHERS.length,
      LOAD,
    );
    await watchLongTasks(page);

    const started = Date.now();
    for (let change = 0; change < CHANGES; change += 1) {
      await script({ type: 'speaking', identities: speakersAt(change) });
      await pause(CHANGE_EVERY_MS);
    }
    // The last change reached the grid: one of its speakers leads the order.
    await page.waitForFunction(
      (speakers) =>
        speakers.includes(
          document
            .querySelector('.group-call-tile:not(.group-call-self)')
            ?.getAttribute('data-identity') ?? '',
        ),
      speakersAt(CHANGES - 1),
      LOAD,
    );
    const wall = Date.now() - started;
    const tasks = await takeLongTasks(page);
    over = tasks.longest > LONG_TASK_MS;
    console.log(
      describeLongTasks(
        `a group call of ${String(MEMBERS)}, speakers changed ${String(CHANGES)} times every ` +
          `${String(CHANGE_EVERY_MS)} ms`,
        wall,
        tasks,
      ),
    );
  } finally {
    await browser.close();
    await pages.close();
    await standIn.close();
  }
  if (over) process.exit(1);
}

await main();
