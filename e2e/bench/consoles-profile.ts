// A trace of the delivery console's live map (1,000 couriers, ten dashboard answers a second),
// for judging a change by where the main thread's time goes rather than by wall-clock time on a
// loaded machine: the renderer's main-thread work summed by event, and the long tasks with what
// filled them.
//   node --import tsx e2e/bench/consoles-profile.ts [seconds]
import { startStandIn } from '../stand-in/server';
import { StandInControl } from '../stand-in/control';
import { launchBrowser } from '../support/browser';
import { serveTestPages } from '../support/pages';
import { openLiveDeliveryConsole, refetchDashboards } from './consoles-live';

const VEHICLES = 1000;
const ANSWERS_PER_SECOND = 10;
const LONG_TASK_US = 50_000;
const SHOWN = 20;
const seconds = Number(process.argv[2] ?? '8');

interface TraceEvent {
  readonly name: string;
  readonly ph: string;
  readonly ts: number;
  readonly dur?: number;
  /** Time the thread actually ran, which a loaded machine stretches far less than `dur`. */
  readonly tdur?: number;
  readonly pid: number;
  readonly tid: number;
  readonly args?: { name?: string };
}

function report(events: readonly TraceEvent[]): void {
  const main = events.find(
    (event) => event.name === 'thread_name' && event.args?.name === 'CrRendererMain',
  );
  if (!main) throw new Error('no renderer main thread in the trace');
  const onMain = events
    .filter((event) => event.pid === main.pid && event.tid === main.tid && event.ph === 'X')
    .sort((a, b) => a.ts - b.ts);
  const tasks = onMain.filter((event) => event.name === 'RunTask');
  const byName = new Map<string, number>();
  for (const event of onMain) {
    if (event.name === 'RunTask') continue;
    byName.set(event.name, (byName.get(event.name) ?? 0) + (event.dur ?? 0));
  }
  const busy = tasks.reduce((sum, task) => sum + (task.dur ?? 0), 0);
  const running = tasks.reduce((sum, task) => sum + (task.tdur ?? 0), 0);
  const long = tasks.filter((task) => (task.dur ?? 0) > LONG_TASK_US);
  const longRunning = tasks.filter((task) => (task.tdur ?? 0) > LONG_TASK_US);
  const longestRunning = Math.max(0, ...tasks.map((task) => task.tdur ?? 0));
  const ms = (us: number) => (us / 1000).toFixed(1);
  console.log(`tasks ${ms(busy)} ms in ${String(seconds)} s; ${String(long.length)} over 50 ms`);
  console.log(
    `running ${ms(running)} ms; ${String(longRunning.length)} over 50 ms running, longest ${ms(longestRunning)} ms`,
  );
  console.log('-- time by event (nested events count in each of their parents too)');
  for (const [name, us] of [...byName].sort((a, b) => b[1] - a[1]).slice(0, SHOWN))
    console.log(`${ms(us).padStart(9)} ms  ${name}`);
  const heaviest = [...tasks].sort((a, b) => (b.tdur ?? 0) - (a.tdur ?? 0)).slice(0, 8);
  console.log('-- the tasks that ran longest');
  for (const task of heaviest) {
    const end = task.ts + (task.dur ?? 0);
    const inside = new Map<string, number>();
    for (const event of onMain) {
      if (event === task || event.ts < task.ts || event.ts >= end) continue;
      inside.set(event.name, (inside.get(event.name) ?? 0) + (event.dur ?? 0));
    }
    const parts = [...inside]
      .sort((a, b) => b[1] - a[1])
      .slice(0, 6)
      .map(([name, us]) => `${name} ${ms(us)}`)
      .join(', ');
    console.log(`long task ${ms(task.dur ?? 0)} ms (${ms(task.tdur ?? 0)} running): ${parts}`);
  }
}

async function main(): Promise<void> {
  const service = await startStandIn({ port: 0 });
  const control = new StandInControl(service.url);
  const pages = await serveTestPages(service.url, { production: true });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await openLiveDeliveryConsole(page, control, service.url, pages.url, VEHICLES);
    await refetchDashboards(page, seconds * 1000 + 3000, ANSWERS_PER_SECOND);
    await page.waitForTimeout(2000);
    const cdp = await page.context().newCDPSession(page);
    const events: TraceEvent[] = [];
    cdp.on('Tracing.dataCollected', (data) => {
      events.push(...(data.value as unknown as TraceEvent[]));
    });
    await cdp.send('Tracing.start', {
      categories: 'devtools.timeline,disabled-by-default-devtools.timeline,blink,cc,__metadata',
      transferMode: 'ReportEvents',
    });
    await page.waitForTimeout(seconds * 1000);
    const done = new Promise<void>((resolve) => {
      cdp.once('Tracing.tracingComplete', () => {
        resolve();
      });
    });
    await cdp.send('Tracing.end');
    await done;
    report(events);
  } finally {
    await browser.close();
    await pages.close();
    await service.close();
  }
}

await main();
