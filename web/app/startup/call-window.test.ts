// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readCallWindowKind } from './call-window';

describe('call window query', () => {
  it.each([
    ['?callWindow=person', 'person'],
    ['?callWindow=group', 'group'],
    ['?callId=c1&callWindow=group', 'group'],
    ['', null],
    ['?callWindow=', null],
    ['?callWindow=Person', null],
    ['?callwindow=person', null],
    ['?callWindow=person-call', null],
  ])('%j names the %s window', (search, kind) => {
    expect(readCallWindowKind(search)).toBe(kind);
  });
});
