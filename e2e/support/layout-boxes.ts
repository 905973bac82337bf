// Boxes of a laid-out page, compared for overlaps and for leaving their frame. The measuring
// function runs inside the page: Playwright passes it to `evaluate`, and the WebDriver suites
// send its source (`SHOWN_BOXES_SCRIPT`), so Chromium and the real window are measured alike.

/** The smallest window the desktop client allows, and the one it opens at by default. */
export const WINDOW_SIZES = [
  { width: 960, height: 640 },
  { width: 1380, height: 860 },
] as const;

/** A window well past the default one: layouts that hold up to the default must hold here too. */
export const WIDE_WINDOW = { width: 1920, height: 1080 } as const;

/** Pixels of overlap or size difference font rendering and rounding may give. */
export const LAYOUT_TOLERANCE = 1;

export interface Box {
  readonly name: string;
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

/**
 * In the page: the boxes of the visible elements matching `selector` inside `root`, named for a
 * reader; with `cut`, only what shows of each past the ancestors that clip it (a scrolled row of
 * filters). Self-contained, as it is sent to the page as source.
 */
export function shownBoxes(root: Element, [selector, cut]: readonly [string, boolean]): Box[] {
  // What shows of an element: its box cut by every ancestor that clips its overflow.
  const shownRect = (element: Element) => {
    let { left, top, right, bottom } = element.getBoundingClientRect();
    for (let parent = element.parentElement; cut && parent; parent = parent.parentElement) {
      const style = getComputedStyle(parent);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const clip = parent.getBoundingClientRect();
      left = Math.max(left, clip.left);
      top = Math.max(top, clip.top);
      right = Math.min(right, clip.right);
      bottom = Math.min(bottom, clip.bottom);
    }
    return { left, top, right, bottom };
  };
  return [...root.querySelectorAll(selector)].flatMap((element) => {
    const rect = shownRect(element);
    if (getComputedStyle(element).visibility === 'hidden') return [];
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0) return [];
    const text = element.textContent.trim().slice(0, 30);
    const name = element.getAttribute('aria-label') ?? (text === '' ? element.tagName : text);
    return [{ name: `${element.tagName.toLowerCase()} "${name}"`, ...rect }];
  });
}

/**
 * `shownBoxes` as a WebDriver script: arguments are the root element, the selector and `cut`;
 * a root of null measures the whole document.
 */
export const SHOWN_BOXES_SCRIPT = `
  const [root, selector, cut] = arguments;
  return (${shownBoxes.toString()})(root ?? document.documentElement, [selector, cut]);`;

/** Each pair of boxes that overlap by more than the tolerance both ways, as "a × b". */
export function overlaps(found: readonly Box[]): string[] {
  const clashes: string[] = [];
  found.forEach((a, index) => {
    for (const b of found.slice(index + 1)) {
      const across = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const down = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (across > LAYOUT_TOLERANCE && down > LAYOUT_TOLERANCE) {
        clashes.push(`${a.name} × ${b.name}`);
      }
    }
  });
  return clashes;
}

/** The names of the boxes not wholly inside `outer`. */
export function outside(found: readonly Box[], outer: Box): string[] {
  return found
    .filter(
      (box) =>
        box.left < outer.left - LAYOUT_TOLERANCE ||
        box.right > outer.right + LAYOUT_TOLERANCE ||
        box.top < outer.top - LAYOUT_TOLERANCE ||
        box.bottom > outer.bottom + LAYOUT_TOLERANCE,
    )
    .map((box) => box.name);
}

/**
 * In the page: the sides of the focused element's focus ring that do not show, cut off by an
 * ancestor that clips its overflow (a scrolled list, a row of filters); every side when it draws
 * no ring at all. Self-contained, as it is sent to the page as source.
 */
export function hiddenRingSides(element: Element): string[] {
  const style = getComputedStyle(element);
  const sides = ['left', 'top', 'right', 'bottom'] as const;
  if (style.outlineStyle === 'none' || parseFloat(style.outlineWidth) === 0) return [...sides];
  const reach = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
  const box = element.getBoundingClientRect();
  const ring = {
    left: box.left - reach,
    top: box.top - reach,
    right: box.right + reach,
    bottom: box.bottom + reach,
  };
  const hidden = new Set<string>();
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const clipping = getComputedStyle(parent);
    if (clipping.overflowX === 'visible' && clipping.overflowY === 'visible') continue;
    // Overflow is clipped at the padding box, and a scroll bar covers what lies under it.
    const outer = parent.getBoundingClientRect();
    const left = outer.left + parent.clientLeft;
    const top = outer.top + parent.clientTop;
    const shown = {
      left,
      top,
      right: left + parent.clientWidth,
      bottom: top + parent.clientHeight,
    };
    if (ring.left < shown.left - 0.5) hidden.add('left');
    if (ring.top < shown.top - 0.5) hidden.add('top');
    if (ring.right > shown.right + 0.5) hidden.add('right');
    if (ring.bottom > shown.bottom + 0.5) hidden.add('bottom');
  }
  return sides.filter((side) => hidden.has(side));
}

/** What each density gives the chat list and the messages, as both suites measure it. */
export const DENSITY_TARGETS = [
  {
    density: 'comfortable',
    header: 60,
    rowAtLeast: 56,
    rowAtMost: 64,
    messageFont: 14,
    lineHeight: 1.45,
  },
  {
    density: 'compact',
    header: 52,
    rowAtLeast: 48,
    rowAtMost: 48,
    messageFont: 13,
    lineHeight: 1.4,
  },
] as const;
