// Bringing the newest message wholly into view, after a send of the viewer's own and from the
// back-to-latest button, and keeping it there. The list aims at its last row with the heights it
// knows; the rows the move draws are measured a frame or more later, and a row may grow long
// after (a link preview, a reaction), which moves the end below the view. Its own retries give up
// after a fixed while, so the end is held here instead: every time the list's height changes or
// it stops scrolling, it is taken to the end again, until the reader moves it up.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import type { VirtuosoHandle } from 'react-virtuoso';
import type { Message } from '../../service/types';
import { isNewerSeq } from './timeline-model';

export type LatestBehavior = 'auto' | 'smooth';

/**
 * Less than this short of the end still counts as there (the rows' heights are fractional, the
 * scroll position and sizes are read in whole pixels); a whole pixel short leaves a sliver of the
 * last row under the composer.
 */
const END_SLACK_PX = 1;

/** The scroller's position and sizes, as read at one moment. */
export interface ListView {
  readonly top: number;
  readonly height: number;
  readonly viewport: number;
}

export interface HoldState {
  /** The end is held: a move to the latest was asked for and the reader has not left it. */
  readonly holding: boolean;
  /** The list reports that it is scrolling (a smooth move is on its way). */
  readonly scrolling: boolean;
  /** The view when last read, to tell the reader's own moves from the list changing size. */
  readonly last: ListView | null;
}

export type HoldEvent =
  | { readonly kind: 'show'; readonly view: ListView }
  | { readonly kind: 'reader' }
  | { readonly kind: 'scrolled'; readonly view: ListView }
  | { readonly kind: 'scrolling'; readonly scrolling: boolean; readonly view: ListView }
  | { readonly kind: 'resized'; readonly view: ListView };

/** Keys that scroll the list up. */
const READER_KEYS_UP: ReadonlySet<string> = new Set(['ArrowUp', 'PageUp', 'Home']);
const READER_EVENTS = ['wheel', 'keydown', 'pointerdown', 'touchmove'] as const;

export const FREE: HoldState = { holding: false, scrolling: false, last: null };

export function atEnd(view: ListView): boolean {
  return view.height - view.viewport - view.top < END_SLACK_PX;
}

function sameSize(a: ListView, b: ListView): boolean {
  return Math.abs(a.height - b.height) < 0.5 && Math.abs(a.viewport - b.viewport) < 0.5;
}

/**
 * The next state, and whether to take the list to its end now. A move up while the list kept
 * its size is the reader's (or a script's, or a focus's): the end is let go. The list is taken
 * down when it has grown or stopped short while held, but not while it scrolls on its own way.
 */
export function holdStep(
  state: HoldState,
  event: HoldEvent,
): { readonly state: HoldState; readonly toEnd: boolean } {
  switch (event.kind) {
    case 'show':
      return { state: { ...state, holding: true, last: event.view }, toEnd: false };
    case 'reader':
      return { state: { ...state, holding: false }, toEnd: false };
    case 'scrolled': {
      const { last } = state;
      const { view } = event;
      const readerMoved =
        last !== null && sameSize(last, view) && view.top < last.top - END_SLACK_PX;
      return {
        state: { ...state, holding: state.holding && !readerMoved, last: view },
        toEnd: false,
      };
    }
    case 'scrolling':
      return {
        state: { ...state, scrolling: event.scrolling, last: event.view },
        toEnd: state.holding && !event.scrolling && !atEnd(event.view),
      };
    case 'resized':
      return {
        state: { ...state, last: event.view },
        toEnd: state.holding && !state.scrolling && !atEnd(event.view),
      };
  }
}

type TailMessage = Pick<Message, 'id' | 'seq' | 'sender' | 'viewer'>;

/**
 * Whether the messages newer than `before` (the newest one the list held until now) include one
 * of the viewer's own: the viewer sent it, and wants to see it wherever the list was. The first
 * messages of a list (no `before`) are no arrival; nor is a newest message deleted.
 */
export function ownArrival(
  before: Pick<Message, 'id' | 'seq'> | null,
  items: readonly TailMessage[],
  viewerId: string | null,
): boolean {
  if (before === null) return false;
  for (let index = items.length - 1; index >= 0; index -= 1) {
    const message = items[index];
    if (message === undefined || message.id === before.id) return false;
    if (!isNewerSeq(message.seq, before.seq)) return false;
    if (message.viewer.isAuthor || (viewerId !== null && message.sender?.id === viewerId)) {
      return true;
    }
  }
  return false;
}

function readView(element: HTMLElement): ListView {
  return { top: element.scrollTop, height: element.scrollHeight, viewport: element.clientHeight };
}

/**
 * The list's end held after `showLatest`. Hand `scrollerRef`, `onScrolling` and `onHeightChanged`
 * to the list (`scrollerRef`, `isScrolling`, `totalListHeightChanged`).
 */
export function useShowLatest(listRef: RefObject<VirtuosoHandle | null>) {
  const scroller = useRef<HTMLElement | null>(null);
  const hold = useRef<HoldState>(FREE);
  const behavior = useRef<LatestBehavior>('auto');

  const apply = useCallback(
    (event: HoldEvent) => {
      const next = holdStep(hold.current, event);
      hold.current = next.state;
      if (next.toEnd) {
        listRef.current?.scrollToIndex({ index: 'LAST', align: 'end', behavior: behavior.current });
      }
    },
    [listRef],
  );

  // Read once the list has drawn: a change it reports comes before the new height is laid out.
  const frames = useRef(new Map<'show' | 'resized', number>());
  const nextFrame = useCallback(
    (purpose: 'show' | 'resized', act: (element: HTMLElement) => void) => {
      const pending = frames.current.get(purpose);
      if (pending !== undefined) cancelAnimationFrame(pending);
      frames.current.set(
        purpose,
        requestAnimationFrame(() => {
          frames.current.delete(purpose);
          if (scroller.current !== null) act(scroller.current);
        }),
      );
    },
    [],
  );
  useEffect(() => {
    const pending = frames.current;
    return () => {
      for (const id of pending.values()) cancelAnimationFrame(id);
      pending.clear();
    };
  }, []);

  const onScroll = useCallback(() => {
    if (scroller.current !== null) apply({ kind: 'scrolled', view: readView(scroller.current) });
  }, [apply]);
  // The reader's own ways up let the end go at once, before the list has moved. A press on the
  // scroller itself is one on its scroll bar.
  const onReaderInput = useCallback(
    (event: Event) => {
      const up =
        (event instanceof WheelEvent && event.deltaY < 0) ||
        (event instanceof KeyboardEvent && READER_KEYS_UP.has(event.key)) ||
        (event.type === 'pointerdown' && event.target === scroller.current) ||
        event.type === 'touchmove';
      if (up) apply({ kind: 'reader' });
    },
    [apply],
  );

  const scrollerRef = useCallback(
    (element: HTMLElement | Window | null) => {
      const previous = scroller.current;
      previous?.removeEventListener('scroll', onScroll);
      for (const type of READER_EVENTS) previous?.removeEventListener(type, onReaderInput);
      scroller.current = element instanceof HTMLElement ? element : null;
      hold.current = FREE;
      scroller.current?.addEventListener('scroll', onScroll, { passive: true });
      for (const type of READER_EVENTS) {
        scroller.current?.addEventListener(type, onReaderInput, { passive: true });
      }
    },
    [onReaderInput, onScroll],
  );

  const onScrolling = useCallback(
    (scrolling: boolean) => {
      if (scroller.current !== null) {
        apply({ kind: 'scrolling', scrolling, view: readView(scroller.current) });
      }
    },
    [apply],
  );

  const onHeightChanged = useCallback(() => {
    if (!hold.current.holding) return;
    nextFrame('resized', (element) => {
      apply({ kind: 'resized', view: readView(element) });
    });
  }, [apply, nextFrame]);

  /** Takes the list to its newest message (drawn by then) and holds it there. */
  const showLatest = useCallback(
    (how: LatestBehavior) => {
      nextFrame('show', (element) => {
        behavior.current = how;
        apply({ kind: 'show', view: readView(element) });
        listRef.current?.scrollToIndex({ index: 'LAST', align: 'end', behavior: how });
      });
    },
    [apply, listRef, nextFrame],
  );

  return { scrollerRef, onScrolling, onHeightChanged, showLatest };
}

/**
 * Shows the latest when the list's data gains a message of the viewer's own (see `ownArrival`):
 * the list by itself follows new messages only from its end.
 */
export function useShowOwnSend(
  items: readonly TailMessage[],
  viewerId: string | null,
  enabled: boolean,
  show: () => void,
): void {
  const newest = useRef<Pick<Message, 'id' | 'seq'> | null>(null);
  useEffect(() => {
    const before = newest.current;
    const last = enabled ? items.at(-1) : undefined;
    newest.current = last === undefined ? null : { id: last.id, seq: last.seq };
    if (enabled && ownArrival(before, items, viewerId)) show();
  }, [enabled, items, show, viewerId]);
}
