// Scrolling a list of the real program's page one screen at a time to one end, as far as the
// list goes once every page it asks the service for has come: the end is reached when the list
// is at its edge and neither its height nor its position changed for a quiet while.
import { setTimeout as sleep } from 'node:timers/promises';
import type { WebDriverSession } from '../../e2e/webdriver/client';

export type Direction = 'down' | 'up';

interface Position {
  readonly top: number;
  readonly height: number;
  readonly client: number;
}

const QUIET_MS = 2_000;
const POLL_MS = 100;
const SCROLL_TIMEOUT_MS = 20 * 60_000;

// One screen on, answered two frames later.
const STEP = `
const [selector, screens] = arguments;
const done = arguments[arguments.length - 1];
const scroller = document.querySelector(selector);
if (scroller === null) { done(null); return; }
scroller.scrollTop += screens * scroller.clientHeight;
requestAnimationFrame(() => requestAnimationFrame(() =>
  done({ top: scroller.scrollTop, height: scroller.scrollHeight, client: scroller.clientHeight })));
`;

async function step(session: WebDriverSession, selector: string, screens: number) {
  const position = (await session.executeAsync(STEP, selector, screens)) as Position | null;
  if (position === null) throw new Error(`no list ${selector} to scroll`);
  return position;
}

const atEdge = (position: Position, direction: Direction) =>
  direction === 'down' ? position.top + position.client >= position.height - 2 : position.top <= 1;

const same = (a: Position, b: Position) => a.top === b.top && a.height === b.height;

/** Scrolls to the end in `direction`; answers how many screens the list moved. */
export async function scrollToEnd(
  session: WebDriverSession,
  selector: string,
  direction: Direction,
): Promise<number> {
  const deadline = performance.now() + SCROLL_TIMEOUT_MS;
  const screens = direction === 'down' ? 1 : -1;
  let moved = 0;
  let last = await step(session, selector, 0);
  while (performance.now() < deadline) {
    const now = await step(session, selector, screens);
    if (now.top !== last.top) moved += 1;
    last = now;
    if (!atEdge(now, direction)) continue;
    // At the edge: done once nothing more comes within the quiet time.
    const quietUntil = performance.now() + QUIET_MS;
    let settled = true;
    while (performance.now() < quietUntil) {
      await sleep(POLL_MS);
      const seen = await step(session, selector, 0);
      if (!same(seen, now)) {
        settled = false;
        break;
      }
    }
    if (settled) return moved;
  }
  throw new Error(`scrolling ${selector} ${direction} did not reach its end`);
}
