import { describe, expect, it } from 'vitest';
import type { Post } from '../../service/types';
import { arrowStep, reelList, steppedIndex, swipeStep, wheelStep } from './reel-navigation';

const post = (id: string) => ({ id }) as Post;
const ids = (posts: readonly Post[]) => posts.map((entry) => entry.id);

describe('reelList', () => {
  it('puts the seed first and never repeats it when a page brings it again', () => {
    expect(ids(reelList(post('s'), [[post('a'), post('s')], [post('b')]]))).toEqual([
      's',
      'a',
      'b',
    ]);
  });
  it('keeps the first occurrence across pages', () => {
    expect(
      ids(
        reelList(null, [
          [post('a'), post('b')],
          [post('b'), post('c')],
        ]),
      ),
    ).toEqual(['a', 'b', 'c']);
  });
});

describe('steppedIndex', () => {
  it.each([
    [0, -1, 3, null],
    [2, 1, 3, null],
    [1, 1, 3, 2],
    [0, 1, 0, null],
  ])('%d by %d of %d → %s', (index, by, length, expected) => {
    expect(steppedIndex(index, by, length)).toBe(expected);
  });
});

describe('arrowStep', () => {
  const key = (
    name: string,
    modifiers: Partial<Record<'altKey' | 'ctrlKey' | 'metaKey', boolean>> = {},
  ) => ({
    key: name,
    altKey: false,
    ctrlKey: false,
    metaKey: false,
    ...modifiers,
  });
  const editable = document.createElement('div');
  editable.setAttribute('contenteditable', 'true');
  document.body.append(editable);

  it.each<[string, ReturnType<typeof key>, Element | null, number]>([
    ['down on the stage', key('ArrowDown'), document.createElement('div'), 1],
    ['up on a button', key('ArrowUp'), document.createElement('button'), -1],
    ['down in the comment field', key('ArrowDown'), document.createElement('input'), 0],
    ['down in a text area', key('ArrowDown'), document.createElement('textarea'), 0],
    ['down on the video', key('ArrowDown'), document.createElement('video'), 0],
    ['down in an editable element', key('ArrowDown'), editable, 0],
    ['down with Alt', key('ArrowDown', { altKey: true }), null, 0],
    ['up with Ctrl', key('ArrowUp', { ctrlKey: true }), null, 0],
    ['down with Meta', key('ArrowDown', { metaKey: true }), null, 0],
    ['another key', key('PageDown'), null, 0],
  ])('%s', (_name, event, target, expected) => {
    expect(arrowStep(event, target)).toBe(expected);
  });
});

describe('wheelStep', () => {
  it.each([
    ['a small delta down', 23, 1000, null, 0],
    ['a small delta up', -23.9, 1000, null, 0],
    ['a large delta down', 24, 1000, null, 1],
    ['a large delta up', -120, 1000, null, -1],
    ['a large delta within 450 ms of the last step', 120, 1449, 1000, 0],
    ['a large delta 450 ms after', 120, 1450, 1000, 1],
  ])('%s', (_name, delta, at, last, expected) => {
    expect(wheelStep(delta, at, last)).toBe(expected);
  });

  it('moves once for a flick of large deltas within 450 ms', () => {
    let last: number | null = null;
    let moved = 0;
    for (const at of [0, 16, 32, 100, 300, 440]) {
      const step = wheelStep(80, at, last);
      if (step !== 0) {
        moved += step;
        last = at;
      }
    }
    expect(moved).toBe(1);
  });
});

describe('swipeStep', () => {
  it.each([
    ['finger up 56 px moves forward', 300, 244, 1],
    ['finger down 56 px moves back', 244, 300, -1],
    ['exactly 55 px does nothing', 300, 245, 0],
  ])('%s', (_name, start, end, expected) => {
    expect(swipeStep(start, end)).toBe(expected);
  });
});
