// Bringing the newest message wholly into view. The list aims at the last row with the heights it
// knows; rows drawn on the way (their real heights, pictures) move the end after it has aimed, and
// a smooth move could stop with the last row half under the composer. So after the list's move the
// view is watched until it rests, and taken to the very end if it rested short of it.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import type { VirtuosoHandle } from 'react-virtuoso';
import type { Message } from '../../service/types';

/** Frames the view is watched for after a move (some three seconds). */
const SETTLE_MAX_FRAMES = 180;
/** Frames with an unchanged position that count as resting. */
const RESTING_FRAMES = 2;
/** An upward move at least this long is the reader's, not the list's. */
const READER_MOVE_PX = 40;
/** How far from the end still counts as there (sub-pixel rounding). */
const END_TOLERANCE_PX = 1;

export type LatestBehavior = 'auto' | 'smooth';

export function useShowLatest(listRef: RefObject<VirtuosoHandle | null>) {
  const scroller = useRef<HTMLElement | null>(null);
  // Raised by every move and by the reader's own scrolling: an older watch stops.
  const watch = useRef(0);

  const stopWatching = useCallback(() => {
    watch.current += 1;
  }, []);

  const scrollerRef = useCallback(
    (element: HTMLElement | Window | null) => {
      scroller.current?.removeEventListener('wheel', stopWatching);
      scroller.current?.removeEventListener('pointerdown', stopWatching);
      scroller.current = element instanceof HTMLElement ? element : null;
      scroller.current?.addEventListener('wheel', stopWatching, { passive: true });
      scroller.current?.addEventListener('pointerdown', stopWatching);
    },
    [stopWatching],
  );

  const showLatest = useCallback(
    (behavior: LatestBehavior) => {
      listRef.current?.scrollToIndex({ index: 'LAST', align: 'end', behavior });
      watch.current += 1;
      const run = watch.current;
      let frames = 0;
      let resting = 0;
      let lastTop = Number.NaN;
      const step = () => {
        const element = scroller.current;
        if (element === null || run !== watch.current || frames >= SETTLE_MAX_FRAMES) return;
        frames += 1;
        const top = element.scrollTop;
        // The move only goes down: a view taken up is the reader's own scrolling, left alone.
        if (top < lastTop - READER_MOVE_PX) return;
        resting = top === lastTop ? resting + 1 : 0;
        lastTop = top;
        if (resting >= RESTING_FRAMES) {
          const gap = element.scrollHeight - element.clientHeight - top;
          if (gap <= END_TOLERANCE_PX) return;
          element.scrollTop = element.scrollHeight;
          resting = 0;
        }
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    },
    [listRef],
  );

  return { scrollerRef, showLatest };
}

type SentCheck = Pick<Message, 'id' | 'sender' | 'viewer'>;

/**
 * Shows the latest when a message of the viewer's own arrives at the end of the list (the
 * viewer's send), wherever the reader was: the list by itself follows only from its end.
 */
export function useShowOwnSend(
  last: SentCheck | undefined,
  viewerId: string | null,
  enabled: boolean,
  show: () => void,
): void {
  const seen = useRef<string | null>(null);
  useEffect(() => {
    if (!enabled || last === undefined) {
      seen.current = null;
      return;
    }
    const before = seen.current;
    seen.current = last.id;
    if (before === null || before === last.id) return;
    const own = last.viewer.isAuthor || (viewerId !== null && last.sender?.id === viewerId);
    if (own) show();
  }, [enabled, last, show, viewerId]);
}
