// Accessibility scan of a page with axe-core; only serious and critical findings count.
import { createRequire } from 'node:module';
import type { AxeResults } from 'axe-core';
import type { Page } from 'playwright-core';

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const BLOCKING_IMPACTS = new Set(['serious', 'critical']);

export type AxeImpact = 'critical' | 'serious' | 'moderate' | 'minor';

export interface AxeSummary {
  /** Violated rules by impact, each rule counted once whatever the number of its nodes. */
  readonly counts: Record<AxeImpact, number>;
  /** One line per serious or critical violation: rule, help and the nodes. */
  readonly blocking: string[];
  /** The ids of the moderate and minor rules violated. */
  readonly lesser: string[];
}

async function scan(page: Page): Promise<AxeResults> {
  // Colours read mid-transition (a theme just switched, a button just focused) are not what the
  // user sees once the page settles: stop transitions and let two frames pass before scanning.
  await page.addStyleTag({
    content: '*, *::before, *::after { transition: none !important; animation: none !important; }',
  });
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
  await page.addScriptTag({ path: axeScript });
  return page.evaluate(() =>
    (window as unknown as { axe: { run: (context: Document) => Promise<AxeResults> } }).axe.run(
      document,
    ),
  );
}

/** The page's violations by impact, with the blocking ones spelled out. */
export async function axeSummary(page: Page): Promise<AxeSummary> {
  const results = await scan(page);
  const counts: Record<AxeImpact, number> = { critical: 0, serious: 0, moderate: 0, minor: 0 };
  const blocking: string[] = [];
  const lesser: string[] = [];
  for (const violation of results.violations) {
    const impact = violation.impact ?? 'minor';
    counts[impact] += 1;
    if (BLOCKING_IMPACTS.has(impact)) {
      blocking.push(
        `${violation.id} (${impact}): ${violation.help} -> ` +
          violation.nodes.map((node) => node.target.join(' ')).join(', '),
      );
    } else {
      lesser.push(violation.id);
    }
  }
  return { counts, blocking, lesser };
}

/** One line per serious or critical violation on the page; empty when there is none. */
export async function blockingViolations(page: Page): Promise<string[]> {
  return (await axeSummary(page)).blocking;
}
