// Benchmark: the delivery console over the fake Maps API with 1,000 couriers on delivery runs,
// in headless Chromium with React's production build against the stand-in. For 60 s the page
// asks the dashboard ten times a second and the stand-in moves every courier on each answer.
// Prints the longest main-thread task, the heap after a forced collection at 10 s and at the
// end, and the overlays left on the map; fails when a task passes 50 ms, the heap grows more than
// 10 %, an overlay outlives its pin or the vehicle layer does not list every courier.
//   node --import tsx e2e/bench/consoles.bench.ts
import { StandInControl } from '../stand-in/control';
import { startStandIn } from '../stand-in/server';
import { launchBrowser } from '../support/browser';
import { LONG_TASK_MS, takeLongTasks, watchLongTasks } from '../support/long-tasks';
import { serveTestPages } from '../support/pages';
import { openLiveDeliveryConsole, refetchDashboards } from './consoles-live';

const HEAP_GROWTH_LIMIT = 0.1;
const VEHICLES = 1000;
const RUN_MS = 60_000;
const WARM_MS = 10_000;
const ANSWERS_PER_SECOND = 10;
async function main(): Promise<void> {
  const service = await startStandIn({ port: 0 });
  const control = new StandInControl(service.url);
  const pages = await serveTestPages(service.url, { production: true });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await openLiveDeliveryConsole(page, control, service.url, pages.url, VEHICLES);
    const cdp = await page.context().newCDPSession(page);
    const heapAfterCollection = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const usage = await cdp.send('Runtime.getHeapUsage');
      return usage.usedSize;
    };
    await watchLongTasks(page);
    await refetchDashboards(page, RUN_MS, ANSWERS_PER_SECOND);
    await page.waitForTimeout(WARM_MS);
    const heapWarm = await heapAfterCollection();
    await page.waitForTimeout(RUN_MS - WARM_MS + 2_000);
    const heapEnd = await heapAfterCollection();
    const tasks = await takeLongTasks(page);
    const overlays = await page.evaluate(() => {
      const map = window.__fakeGoogleMaps?.latest();
      return {
        attached: map?.overlays.length ?? 0,
        pins: document.querySelectorAll('.delivery-map-overlay').length,
        layers: document.querySelectorAll('.operations-vehicle-layer').length,
        drawn: document.querySelectorAll('.operations-vehicle-layer li').length,
      };
    });
    const dashboards = (await control.requests('/operations/delivery/dashboard')).length;
    const longest = tasks.longest;
    const growth = (heapEnd - heapWarm) / heapWarm;
    console.log(
      `consoles: ${String(dashboards)} dashboard answers, ${String(tasks.count)} long tasks, longest ${longest.toFixed(1)} ms (limit ${String(LONG_TASK_MS)} ms)`,
    );
    console.log(
      `consoles: heap after collection ${(heapWarm / 1048576).toFixed(1)} MiB at 10 s, ${(heapEnd / 1048576).toFixed(1)} MiB at the end (${(growth * 100).toFixed(1)} %, limit ${String(HEAP_GROWTH_LIMIT * 100)} %)`,
    );
    console.log(
      `consoles: ${String(overlays.attached)} overlays on the map (${String(overlays.pins)} pins, ${String(overlays.layers)} vehicle layer), ${String(overlays.drawn)} couriers on the layer`,
    );
    const failed =
      longest > LONG_TASK_MS ||
      growth > HEAP_GROWTH_LIMIT ||
      overlays.drawn !== VEHICLES + 4 ||
      overlays.layers !== 1 ||
      overlays.attached !== overlays.pins + overlays.layers;
    if (failed) process.exitCode = 1;
  } finally {
    await browser.close();
    await pages.close();
    await service.close();
  }
}

await main();
