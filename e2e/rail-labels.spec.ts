// Every label of the navigation rail is whole on screen with the platform's fonts (Debian's
// DejaVu in Chromium here), in both densities and in a short window where labels keep to one
// line. A clipped label once read "Qo'ng'iroqla".
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { RAIL_NAME } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

// Conditions the page or the stand-in reach on their own time: room for a loaded machine.
const POLL_WAIT = { timeout: 30_000 };

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/rail-labels/', import.meta.url));

const RAIL_LABELS = [
  'Faollik',
  'Chat',
  "Qo'ng'iroqlar",
  'Fayllar',
  'Bosh sahifa',
  'Lenta',
  'Kashf',
  'Biznes',
  'Admin',
  'Sozlamalar',
];

const WINDOWS = [
  { name: 'tall', width: 1280, height: 800 },
  // At 740 pixels or less the items shrink and each label keeps to one line.
  { name: 'short', width: 1024, height: 700 },
] as const;

let page: Page;

useSignedInPage(screenshots, standIn, async (opened) => {
  page = opened;
  // A super administrator, so that the rail holds every label it can show.
  await opened.route(
    (url) => url.pathname.endsWith('/desktop/bootstrap'),
    async (route) => {
      const target = new URL(route.request().url());
      target.host = new URL(standIn.url).host;
      const response = await route.fetch({ url: target.toString() });
      const answer = (await response.json()) as { data: { viewer: Record<string, unknown> } };
      answer.data.viewer.isSuperAdmin = true;
      await route.fulfill({ response, json: answer });
    },
  );
});

const rail = () => page.getByRole('navigation', { name: RAIL_NAME });

/**
 * Runs in the page: each label whose box overflows, or a word of which is broken across lines
 * or lies outside the label or its item, with what is wrong.
 */
function cutLabels(): string[] {
  const faults: string[] = [];
  const inside = (inner: DOMRect, outer: DOMRect) =>
    inner.left >= outer.left - 0.5 &&
    inner.right <= outer.right + 0.5 &&
    inner.top >= outer.top - 0.5 &&
    inner.bottom <= outer.bottom + 0.5;
  for (const label of document.querySelectorAll<HTMLElement>('.activity-rail .rail-label')) {
    const text = label.textContent;
    const textNode = label.firstChild;
    const item = label.closest('.rail-item');
    if (!(textNode instanceof Text) || item === null) {
      faults.push(`${text}: not a plain text label in a rail item`);
      continue;
    }
    if (label.scrollWidth > label.clientWidth || label.scrollHeight > label.clientHeight) {
      faults.push(
        `${text}: content ${String(label.scrollWidth)}×${String(label.scrollHeight)} in a ` +
          `${String(label.clientWidth)}×${String(label.clientHeight)} box`,
      );
    }
    const labelBox = label.getBoundingClientRect();
    const itemBox = item.getBoundingClientRect();
    let start = 0;
    for (const word of text.split(' ')) {
      const range = document.createRange();
      range.setStart(textNode, start);
      range.setEnd(textNode, start + word.length);
      start += word.length + 1;
      const box = range.getBoundingClientRect();
      if (range.getClientRects().length !== 1) faults.push(`${text}: "${word}" is broken`);
      if (!inside(box, labelBox) || !inside(box, itemBox)) {
        faults.push(
          `${text}: "${word}" spans ${box.left.toFixed(1)}–${box.right.toFixed(1)} in a label ` +
            `of ${labelBox.left.toFixed(1)}–${labelBox.right.toFixed(1)}`,
        );
      }
    }
  }
  return faults;
}

describe('navigation rail labels', () => {
  it.each(WINDOWS)(
    'every label fits the rail in both densities, in a $name window',
    async (size) => {
      await page.setViewportSize({ width: size.width, height: size.height });
      await page.goto(appUrl);
      await page.locator('.desktop-shell').waitFor();
      // The widest label, selected.
      await rail().getByRole('button', { name: "Qo'ng'iroqlar", exact: true }).click();
      expect(
        await rail()
          .locator('.rail-label')
          .evaluateAll((labels) => labels.map((label) => label.textContent)),
      ).toEqual(RAIL_LABELS);
      await page.evaluate(() => document.fonts.ready.then(() => undefined));

      for (const density of ['comfortable', 'compact'] as const) {
        if (density === 'compact') {
          await page.getByRole('button', { name: "Ixcham ko'rinishga o'tish" }).click();
        }
        await expect
          .poll(() => page.locator('.desktop-shell').getAttribute('data-density'), POLL_WAIT)
          .toBe(density);
        await page.screenshot({ path: join(screenshots, `${size.name}-${density}.png`) });
        await rail().screenshot({ path: join(screenshots, `${size.name}-${density}-rail.png`) });
        expect(await page.evaluate(cutLabels)).toEqual([]);
      }
    },
  );
});
