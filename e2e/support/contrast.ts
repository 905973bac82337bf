// The contrast of text the accessibility engine does not judge (placeholders, key caps hidden from
// screen readers) against the colours painted behind it, as the contrast guideline reckons it.
import type { Page } from 'playwright-core';

/** What small text needs against what lies behind it. */
export const TEXT_CONTRAST = 4.5;

/**
 * In the page: the contrast of `element`'s text, or of its placeholder when `placeholder` is set,
 * over its own background and those of its ancestors down to the first opaque one. The colours
 * are mixed on a one-pixel canvas, which reads every colour syntax the page may compute.
 * Self-contained, as it is sent to the page as source.
 */
export function textContrast(element: Element, placeholder: boolean): number {
  const canvas = document.createElement('canvas');
  canvas.width = 1;
  canvas.height = 1;
  const pixel = canvas.getContext('2d', { willReadFrequently: true });
  if (pixel === null) throw new Error('no canvas to mix colours on');
  const read = () => Array.from(pixel.getImageData(0, 0, 1, 1).data);
  const paint = (colour: string) => {
    pixel.fillStyle = colour;
    pixel.fillRect(0, 0, 1, 1);
  };
  const fills: string[] = [];
  for (let at: Element | null = element; at !== null; at = at.parentElement) {
    const fill = getComputedStyle(at).backgroundColor;
    fills.push(fill);
    pixel.clearRect(0, 0, 1, 1);
    paint(fill);
    if (read()[3] === 255) break;
  }
  paint('#fff');
  for (const fill of fills.reverse()) paint(fill);
  const behind = read();
  paint(getComputedStyle(element, placeholder ? '::placeholder' : null).color);
  const text = read();
  const luminance = ([red = 0, green = 0, blue = 0]: number[]) => {
    const linear = (channel: number) => {
      const value = channel / 255;
      return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
  };
  const [lighter, darker] = [luminance(text), luminance(behind)].sort((a, b) => b - a);
  return ((lighter ?? 0) + 0.05) / ((darker ?? 0) + 0.05);
}

const JUDGED = [
  { what: 'placeholder', selector: 'input[placeholder]:visible, textarea[placeholder]:visible' },
  { what: 'key cap', selector: 'kbd:visible' },
] as const;

/** Each shown placeholder and key cap on the page that reads below `TEXT_CONTRAST`. */
export async function faintTexts(page: Page): Promise<string[]> {
  const faint: string[] = [];
  for (const { what, selector } of JUDGED) {
    for (const element of await page.locator(selector).all()) {
      const placeholder = what === 'placeholder';
      const ratio = await element.evaluate(textContrast, placeholder);
      if (ratio >= TEXT_CONTRAST) continue;
      const text = placeholder
        ? await element.getAttribute('placeholder')
        : await element.textContent();
      faint.push(`${what} "${text ?? ''}": ${ratio.toFixed(2)}:1`);
    }
  }
  return faint;
}
