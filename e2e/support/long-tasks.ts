// Main-thread tasks over 50 ms, as the page's own Long Tasks observer reports them: what the
// benchmarks bound. Collected in the page, read from here.
import type { Page } from 'playwright-core';

export const LONG_TASK_MS = 50;

export interface LongTasks {
  readonly count: number;
  /** The longest task's duration in ms; 0 when there was none. */
  readonly longest: number;
}

declare global {
  interface Window {
    benchLongTasks?: number[];
  }
}

/** Two frames: a task that ends the measured step is reported by then. */
export async function nextFrames(page: Page): Promise<void> {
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
}

/** Starts collecting (once per page load); later calls only forget what was collected. */
export async function watchLongTasks(page: Page): Promise<void> {
  await page.evaluate(() => {
    if (window.benchLongTasks !== undefined) {
      window.benchLongTasks.length = 0;
      return;
    }
    const tasks: number[] = [];
    window.benchLongTasks = tasks;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
}

/** The tasks since the watch or the last take, two frames on; the collection starts afresh. */
export async function takeLongTasks(page: Page): Promise<LongTasks> {
  await nextFrames(page);
  const tasks = await page.evaluate(() => {
    const collected = window.benchLongTasks ?? [];
    return collected.splice(0, collected.length);
  });
  return { count: tasks.length, longest: tasks.length === 0 ? 0 : Math.max(...tasks) };
}

/** "STEP: N ms in all, C tasks over 50 ms, longest L ms", marked when over the bound. */
export function describeLongTasks(
  step: string,
  wallMs: number,
  tasks: LongTasks,
  bounded = true,
): string {
  const over = bounded && tasks.longest > LONG_TASK_MS;
  return (
    `${step}: ${String(wallMs)} ms in all, ${String(tasks.count)} tasks over ${String(LONG_TASK_MS)} ms, ` +
    `longest ${tasks.longest.toFixed(0)} ms${over ? ' (OVER)' : bounded ? '' : ' (no bound)'}`
  );
}
