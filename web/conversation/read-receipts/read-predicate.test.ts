// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { createReadPredicate } from './read-predicate';

const VIEWER = 'u-aziz';
const member = (id: string, lastReadSeq: string) => ({ user: { id }, lastReadSeq });

describe('createReadPredicate', () => {
  it.each([
    { name: 'a member read past it', members: [member('u-jasur', '12')], seq: '10', read: true },
    { name: 'a member read exactly it', members: [member('u-jasur', '10')], seq: '10', read: true },
    { name: 'nobody read it yet', members: [member('u-jasur', '9')], seq: '10', read: false },
    {
      name: 'the furthest of several members counts',
      members: [member('u-jasur', '3'), member('u-malika', '40'), member('u-dilnoza', '7')],
      seq: '40',
      read: true,
    },
    {
      name: "the viewer's own read position never counts",
      members: [member(VIEWER, '100'), member('u-jasur', '2')],
      seq: '10',
      read: false,
    },
    {
      name: 'beyond the safe integers, compared exactly',
      members: [member('u-jasur', '9007199254740992')],
      seq: '9007199254740993',
      read: false,
    },
    {
      name: 'beyond the safe integers, reached',
      members: [member('u-jasur', '9007199254740993')],
      seq: '9007199254740993',
      read: true,
    },
    {
      name: 'a member whose position is not decimal is left out',
      members: [member('u-jasur', '0x20'), member('u-malika', ' 30'), member('u-dilnoza', '-5')],
      seq: '10',
      read: false,
    },
    {
      name: 'a message whose seq is not decimal is unread',
      members: [member('u-jasur', '50')],
      seq: '1e1',
      read: false,
    },
    { name: 'no members', members: [], seq: '1', read: false },
  ])('$name', ({ members, seq, read }) => {
    expect(createReadPredicate(members, VIEWER)(seq)).toBe(read);
  });

  it.each([null, undefined, ''])(
    'reads every message as unread without a viewer (%s)',
    (viewer) => {
      expect(createReadPredicate([member('u-jasur', '50')], viewer)('1')).toBe(false);
    },
  );
});
