// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { linkOptions, moveLink, savedChoices, unchosenOptions } from './profile-links-model';

describe('link options', () => {
  it('lists the businesses, then the channels, with fallback labels', () => {
    expect(
      linkOptions({
        businesses: [{ id: 'b1', name: 'Lavash Markaz' }, { id: 'b2' }],
        channels: [{ id: 'c1', title: 'Tavlo yangiliklari' }, { id: 'c2' }],
        limit: 3,
      }),
    ).toEqual([
      { kind: 'BUSINESS', targetId: 'b1', label: 'Lavash Markaz' },
      { kind: 'BUSINESS', targetId: 'b2', label: 'Biznes' },
      { kind: 'CHANNEL', targetId: 'c1', label: 'Tavlo yangiliklari' },
      { kind: 'CHANNEL', targetId: 'c2', label: 'Kanal' },
    ]);
  });

  it('offers what is not chosen, telling a business from a channel of the same id', () => {
    const options = linkOptions({
      businesses: [{ id: 'x', name: 'Biznes X' }],
      channels: [{ id: 'x', title: 'Kanal X' }],
      limit: 3,
    });
    expect(unchosenOptions(options, [{ kind: 'CHANNEL', targetId: 'x' }])).toEqual([
      { kind: 'BUSINESS', targetId: 'x', label: 'Biznes X' },
    ]);
  });

  it('reads the saved links as choices in their order', () => {
    expect(
      savedChoices([
        { id: 'l2', kind: 'CHANNEL', position: 0, target: { id: 'c1' } },
        { id: 'l1', kind: 'BUSINESS', position: 1, target: { id: 'b1' } },
      ]),
    ).toEqual([
      { kind: 'CHANNEL', targetId: 'c1' },
      { kind: 'BUSINESS', targetId: 'b1' },
    ]);
  });
});

describe('moving a link', () => {
  it.each([
    ['the second up', 1, -1, ['b', 'a', 'c']],
    ['the second down', 1, 1, ['a', 'c', 'b']],
    ['the first up: nothing', 0, -1, ['a', 'b', 'c']],
    ['the last down: nothing', 2, 1, ['a', 'b', 'c']],
  ] as const)('%s', (_case, index, direction, expected) => {
    expect(moveLink(['a', 'b', 'c'], index, direction)).toEqual(expected);
  });
});
