// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { GroupCall } from '../../service/types';
import { orderTiles, raisedHands, type TileCandidate } from './group-call-tiles';

const SCREEN = { kind: 'screen' };

function tile(name: string, change: Partial<TileCandidate> = {}): TileCandidate {
  return { identity: name.toLowerCase(), name, speaking: false, screenTrack: null, ...change };
}

describe('orderTiles', () => {
  it.each([
    [
      'by name alone',
      [tile('Zarina'), tile('Aziz'), tile('Malika')],
      [],
      ['Aziz', 'Malika', 'Zarina'],
    ],
    [
      'speaking before silent',
      [tile('Aziz'), tile('Zarina', { speaking: true })],
      [],
      ['Zarina', 'Aziz'],
    ],
    [
      'a raised hand before speaking',
      [tile('Aziz', { speaking: true }), tile('Zarina')],
      ['zarina'],
      ['Zarina', 'Aziz'],
    ],
    [
      'a screen share before a raised hand',
      [tile('Aziz'), tile('Zarina', { screenTrack: SCREEN })],
      ['aziz'],
      ['Zarina', 'Aziz'],
    ],
    [
      'all four ranks at once',
      [
        tile('Dilnoza'),
        tile('Bobur', { speaking: true }),
        tile('Anvar'),
        tile('Sardor', { screenTrack: SCREEN }),
      ],
      ['anvar'],
      ['Sardor', 'Anvar', 'Bobur', 'Dilnoza'],
    ],
    [
      'a hand matched by identity, not by name',
      [tile('Aziz', { identity: 'u-1' }), tile('Zarina', { identity: 'u-2' })],
      ['zarina'],
      ['Aziz', 'Zarina'],
    ],
  ])('%s', (_name, tiles, hands, expected) => {
    expect(orderTiles(tiles, new Set(hands)).map((t) => t.name)).toEqual(expected);
  });
});

describe('raisedHands', () => {
  it('holds exactly the identities with a hand-raise time', () => {
    const call = {
      participants: [
        { identity: 'u-1', handRaisedAt: '2026-12-14T09:00:00.000Z' },
        { identity: 'u-2', handRaisedAt: null },
      ],
    } as unknown as GroupCall;
    expect([...raisedHands(call)]).toEqual(['u-1']);
    expect(raisedHands(null).size).toBe(0);
  });
});
