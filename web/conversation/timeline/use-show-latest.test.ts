// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { VIEWER_ID } from '../../service/cache-sync/fixtures.test-support';
import type { Message } from '../../service/types';
import { FREE, holdStep, ownArrival, type HoldEvent, type ListView } from './use-show-latest';
import { from } from './timeline-messages.test-support';

const read = [from('u-other', '10'), from('u-other', '11')];
const newest = { id: 'm11', seq: '11' };

describe('ownArrival', () => {
  it.each<[string, { id: string; seq: string } | null, Message[], string | null, boolean]>([
    ['the viewer sends', newest, [...read, from(VIEWER_ID, '12')], VIEWER_ID, true],
    [
      "the viewer's message with another's after it",
      newest,
      [...read, from(VIEWER_ID, '12'), from('u-other', '13')],
      VIEWER_ID,
      true,
    ],
    [
      'sent from the viewer by sender only',
      newest,
      [...read, from(VIEWER_ID, '12', { viewer: { isAuthor: false, canDelete: false } })],
      VIEWER_ID,
      true,
    ],
    ['the list first filled', null, [...read, from(VIEWER_ID, '12')], VIEWER_ID, false],
    ["another's message arrives", newest, [...read, from('u-other', '12')], VIEWER_ID, false],
    ['the same newest, fetched again', newest, [...read], VIEWER_ID, false],
    [
      'an older page added above',
      newest,
      [from(VIEWER_ID, '8'), from(VIEWER_ID, '9'), ...read],
      VIEWER_ID,
      false,
    ],
    [
      "the newest deleted, the viewer's own before it now last",
      { id: 'm12', seq: '12' },
      [from('u-other', '10'), from(VIEWER_ID, '11')],
      VIEWER_ID,
      false,
    ],
    [
      'a newest of no sequence',
      newest,
      [...read, from(VIEWER_ID, 'x', { id: 'mx' })],
      VIEWER_ID,
      false,
    ],
    [
      'no viewer known',
      newest,
      [...read, from(VIEWER_ID, '12', { viewer: { isAuthor: false, canDelete: false } })],
      null,
      false,
    ],
  ])('%s', (_name, before, items, viewerId, expected) => {
    expect(ownArrival(before, items, viewerId)).toBe(expected);
  });
});

// A list of 1,000 px in a view of 400: its end is at 600.
const view = (top: number, height = 1000, viewport = 400): ListView => ({ top, height, viewport });

/** An event, and whether it should take the list to its end. */
type Step = readonly [HoldEvent, boolean];

function replay(steps: readonly Step[]) {
  let state = FREE;
  const toEnd = steps.map(([event]) => {
    const next = holdStep(state, event);
    state = next.state;
    return next.toEnd;
  });
  return { toEnd, holding: state.holding };
}

describe('holding the end after a move to the latest', () => {
  it.each<[string, Step[], boolean]>([
    [
      'an instant move that ends short once its rows are measured is taken to the new end',
      [
        [{ kind: 'show', view: view(0) }, false],
        [{ kind: 'scrolled', view: view(600) }, false],
        [{ kind: 'resized', view: view(600, 1120) }, true],
        [{ kind: 'scrolled', view: view(720, 1120) }, false],
        [{ kind: 'resized', view: view(720, 1120) }, false],
      ],
      true,
    ],
    [
      'a smooth move runs its course, and is finished if it stops short',
      [
        [{ kind: 'show', view: view(0) }, false],
        [{ kind: 'scrolling', scrolling: true, view: view(20) }, false],
        [{ kind: 'resized', view: view(300, 1080) }, false],
        [{ kind: 'scrolled', view: view(600, 1080) }, false],
        [{ kind: 'scrolling', scrolling: false, view: view(600, 1080) }, true],
      ],
      true,
    ],
    [
      'a row that grows long after keeps the end in view',
      [
        [{ kind: 'show', view: view(600) }, false],
        [{ kind: 'resized', view: view(600, 1090) }, true],
      ],
      true,
    ],
    [
      'the list shrinking under the view, or the view growing, is not the reader',
      [
        [{ kind: 'show', view: view(600) }, false],
        [{ kind: 'scrolled', view: view(560, 960) }, false],
        [{ kind: 'scrolled', view: view(540, 960, 420) }, false],
        [{ kind: 'resized', view: view(540, 1000, 420) }, true],
      ],
      true,
    ],
    [
      'less than a pixel short counts as the end',
      [
        [{ kind: 'show', view: view(599.4) }, false],
        [{ kind: 'resized', view: view(599.4) }, false],
        [{ kind: 'scrolling', scrolling: false, view: view(599.4) }, false],
      ],
      true,
    ],
    [
      'a whole pixel short is not the end',
      [
        [{ kind: 'show', view: view(0) }, false],
        [{ kind: 'scrolled', view: view(599) }, false],
        [{ kind: 'scrolling', scrolling: false, view: view(599) }, true],
      ],
      true,
    ],
    [
      'the reader scrolling up lets the end go: it is not taken back',
      [
        [{ kind: 'show', view: view(600) }, false],
        [{ kind: 'scrolled', view: view(400) }, false],
        [{ kind: 'resized', view: view(400, 1200) }, false],
        [{ kind: 'scrolling', scrolling: false, view: view(400, 1200) }, false],
      ],
      false,
    ],
    [
      "the reader's wheel or key up during a smooth move lets the end go",
      [
        [{ kind: 'show', view: view(0) }, false],
        [{ kind: 'scrolling', scrolling: true, view: view(100) }, false],
        [{ kind: 'reader' }, false],
        [{ kind: 'scrolling', scrolling: false, view: view(300) }, false],
      ],
      false,
    ],
    [
      'nothing is held before a move',
      [
        [{ kind: 'scrolled', view: view(300) }, false],
        [{ kind: 'resized', view: view(300, 1100) }, false],
        [{ kind: 'scrolling', scrolling: false, view: view(300, 1100) }, false],
      ],
      false,
    ],
    [
      'a new move after the reader left holds the end again',
      [
        [{ kind: 'show', view: view(600) }, false],
        [{ kind: 'reader' }, false],
        [{ kind: 'scrolled', view: view(100) }, false],
        [{ kind: 'show', view: view(100) }, false],
        [{ kind: 'scrolled', view: view(600) }, false],
        [{ kind: 'resized', view: view(600, 1050) }, true],
      ],
      true,
    ],
  ])('%s', (_name, steps, holding) => {
    expect(replay(steps)).toEqual({ toEnd: steps.map(([, toEnd]) => toEnd), holding });
  });
});
