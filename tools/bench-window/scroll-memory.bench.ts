// Memory and idle CPU of the real program before and after the long scrolls: the chat list of
// 5,000 conversations to its end and back (SCROLL=chats), or a conversation of 10,000 messages to
// its beginning, back to the newest, and then left (SCROLL=timeline, the default). Each figure is
// taken after the program has been left idle: the tree's distinct pages, its CPU share meanwhile,
// the requests it made meanwhile and the animations running. Needs root (for the pages) and
// build/tavlo with the client built in. The stand-in listens on the service's own port, so it
// runs in a network of its own:
//   SCROLL=timeline unshare --net bash -c 'ip link set lo up && exec tools/run-isolated.sh \
//     npx vitest run --config tools/bench-window/scroll-memory.config.ts'
// TAVLO_PROGRAM=PATH measures another build (one of an earlier commit, copied aside); two runs at
// once, one of each, compare them under the same load, which moves these figures by tens of MiB.
import { setTimeout as sleep } from 'node:timers/promises';
import { afterAll, beforeAll, it } from 'vitest';
import { timelineControl } from '../../e2e/support/timeline-control';
import { StandInControl } from '../../e2e/stand-in/control';
import { startStandIn, type StandIn } from '../../e2e/stand-in/server';
import { VIEWER_ID } from '../../e2e/stand-in/world';
import { waitUntil } from '../../e2e/webdriver/page';
import { useTavlo, type RunningTavlo } from '../../e2e/webdriver/tavlo';
import { CLOCK_TICKS, cpuTicks, distinctBytes, treeOf } from './process-tree';

const MIB = 1024 * 1024;
const SCROLL = process.env.SCROLL === 'chats' ? 'chats' : 'timeline';
const IDLE_MS = Number(process.env.IDLE_MS ?? 40_000);
const CPU_MS = Number(process.env.CPU_MS ?? 30_000);
const CONVERSATIONS = 5_000;
const MESSAGES = 10_000;
const SCROLL_TIMEOUT_MS = 900_000;

let standIn: StandIn;
beforeAll(async () => {
  standIn = await startStandIn({ port: 8090 });
});
afterAll(async () => {
  await standIn.close();
});
const tavlo = useTavlo();

function seedConversations(count: number): void {
  const start = Date.now() - count * 60_000;
  for (let index = 0; index < count; index += 1) {
    standIn.world().conversations.set(`bench-${String(index)}`, {
      id: `bench-${String(index)}`,
      type: 'GROUP',
      title: `Guruh ${String(index)}`,
      topic: null,
      slug: null,
      isPublic: false,
      memberIds: [VIEWER_ID, 'u-jasur'],
      lastReadSeq: 0,
      isPinned: false,
      isArchived: false,
      muted: false,
      createdAt: new Date(start + index * 60_000).toISOString(),
    });
  }
}

const SEEN = `return {
  animations: document.getAnimations().map((running) => running.effect?.target?.className ?? ''),
  rows: document.querySelectorAll('[data-message-id], .conversation-row').length,
};`;

/** Prints the figures of `label` after the program has been idle. */
async function report(app: RunningTavlo, label: string): Promise<void> {
  await sleep(IDLE_MS);
  const tree = treeOf(app.pid);
  const mib = distinctBytes(tree) / MIB;
  const control = new StandInControl(standIn.url);
  const before = (await control.requests()).length;
  const ticks = cpuTicks(tree);
  const from = Date.now();
  await sleep(CPU_MS);
  const cpu = ((cpuTicks(tree) - ticks) / CLOCK_TICKS / ((Date.now() - from) / 1000)) * 100;
  const requests = (await control.requests()).slice(before).map((request) => request.path);
  const seen = JSON.stringify(await app.page.session.execute(SEEN));
  console.log(`${SCROLL}, ${label}: ${mib.toFixed(1)} MiB, idle CPU ${cpu.toFixed(2)} %`);
  console.log(`  requests while idle: ${JSON.stringify(requests)}; page: ${seen}`);
}

/** Sets the list's scroll offset by `script` until `done` holds (pages load on the way). */
async function scrollUntil(app: RunningTavlo, list: string, script: string, what: string) {
  await waitUntil(
    what,
    async () =>
      (await app.page.session.execute(
        `const scroller = document.querySelector(arguments[0]); ${script}`,
        list,
      )) === true,
    { timeout: SCROLL_TIMEOUT_MS },
  );
}

it(`measures the ${SCROLL} scroll`, async () => {
  if (SCROLL === 'chats') seedConversations(CONVERSATIONS);
  else await timelineControl(standIn.url).seed('c-oila', MESSAGES, 0);
  const app = await tavlo.launch(new StandInControl(standIn.url));
  await app.signIn();
  await app.page.waitFor('button.conversation-row');
  await report(app, 'signed in');

  if (SCROLL === 'chats') {
    const list = '.conversation-list-virtuoso';
    await scrollUntil(
      app,
      list,
      `scroller.scrollTop = scroller.scrollHeight;
       return document.querySelector('.inbox-pagination') === null;`,
      'the end of the list',
    );
    await scrollUntil(app, list, 'scroller.scrollTop = 0; return true;', 'the top');
    await report(app, `after ${String(CONVERSATIONS)} conversations and back`);
    return;
  }
  const list = '.message-virtuoso';
  await app.page.clickWithText('button.conversation-row', 'Oila');
  await app.page.waitFor(`${list} [data-message-id]`);
  await report(app, 'conversation open');
  await scrollUntil(
    app,
    list,
    `scroller.scrollTop = 0;
     return scroller.textContent.includes('Suhbat shu yerdan boshlangan');`,
    'the beginning',
  );
  await scrollUntil(
    app,
    list,
    `scroller.scrollTop = scroller.scrollHeight;
     return scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;`,
    'the newest message',
  );
  await report(app, `after ${String(MESSAGES)} messages and back`);
  await app.page.clickWithText('button.conversation-row', 'Dilnoza');
  await app.page.waitForValue(
    'the other conversation',
    "return document.querySelector('#conversation-heading')?.textContent.includes('Dilnoza');",
    true,
  );
  await report(app, 'after leaving the conversation');
}, 3_600_000);
