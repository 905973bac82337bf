// The reels viewer's list and the rules of its keys, wheel and touch, as plain functions.
import type { Post } from '../../service/types';

export const WHEEL_MIN_DELTA = 24;
export const WHEEL_STEP_MS = 450;
export const SWIPE_MIN_PX = 55;
/** The next page is asked for when the current reel is within this many of the end. */
export const LOAD_AHEAD = 2;

/** The seed first, then the pages' posts; the first occurrence of an id wins. */
export function reelList(seed: Post | null, pages: readonly (readonly Post[])[]): Post[] {
  const list: Post[] = [];
  const ids = new Set<string>();
  for (const post of [...(seed === null ? [] : [seed]), ...pages.flat()]) {
    if (ids.has(post.id)) continue;
    ids.add(post.id);
    list.push(post);
  }
  return list;
}

/** The index after a step of `by`, or null when it would leave the list. */
export function steppedIndex(index: number, by: number, length: number): number | null {
  const next = index + by;
  return next < 0 || next >= length ? null : next;
}

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT', 'VIDEO']);
const EDITABLE =
  '[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]';

export interface ArrowKeyEvent {
  readonly key: string;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
}

/** The step an arrow key asks for, or 0 when it belongs to a field or comes with a modifier. */
export function arrowStep(event: ArrowKeyEvent, target: Element | null): number {
  if (event.altKey || event.ctrlKey || event.metaKey) return 0;
  if (target !== null) {
    if (FIELD_TAGS.has(target.tagName)) return 0;
    if (target instanceof HTMLElement && (target.isContentEditable || target.closest(EDITABLE))) {
      return 0;
    }
  }
  if (event.key === 'ArrowDown') return 1;
  if (event.key === 'ArrowUp') return -1;
  return 0;
}

/**
 * The step a wheel event asks for: none under the minimum delta or within the pause after the
 * last step. `lastStepAt` is the time of the previous step (or null).
 */
export function wheelStep(deltaY: number, at: number, lastStepAt: number | null): number {
  if (Math.abs(deltaY) < WHEEL_MIN_DELTA) return 0;
  if (lastStepAt !== null && at - lastStepAt < WHEEL_STEP_MS) return 0;
  return deltaY > 0 ? 1 : -1;
}

/** Finger up (start below the end) moves forward, down moves back. */
export function swipeStep(startY: number, endY: number): number {
  const travel = startY - endY;
  if (Math.abs(travel) <= SWIPE_MIN_PX) return 0;
  return travel > 0 ? 1 : -1;
}
