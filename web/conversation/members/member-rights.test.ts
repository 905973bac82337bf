// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MemberSchema, type Member, type MemberRole } from '../../service/types';
import { userSummaryJson } from '../../service/types/fixtures.test-support';
import {
  canManageMember,
  isChangeAllowed,
  isManager,
  memberRoleLabel,
  roleOptions,
  type ViewerStanding,
} from './member-rights';

const VIEWER = 'u-viewer';

function member(id: string, role: MemberRole): Member {
  return MemberSchema.parse({
    user: { ...userSummaryJson(), id, displayName: id },
    role,
    joinedAt: '2025-01-15T10:00:00Z',
    lastReadSeq: '0',
  });
}

const standing = (role: MemberRole | null, isMember = true): ViewerStanding => ({
  viewerId: VIEWER,
  isMember,
  role,
});

const owner = member('u-owner', 'OWNER');
const admin = member('u-admin', 'ADMIN');
const plain = member('u-plain', 'MEMBER');
const self = member(VIEWER, 'ADMIN');
const loaded = [owner, admin, plain, self];

describe('memberRoleLabel', () => {
  it.each([
    ['OWNER', 'Egasi'],
    ['ADMIN', 'Admin'],
    ['MEMBER', "A'zo"],
    ['GUEST', "A'zo"],
  ])('%s reads "%s"', (role, label) => {
    expect(memberRoleLabel(role)).toBe(label);
  });
});

describe('rights by the viewer role', () => {
  it.each([
    // role, manager (add bar), role options, may manage an owner, a member, their own row
    ['OWNER', true, ['MEMBER', 'ADMIN', 'OWNER'], true, true, false],
    ['ADMIN', true, ['MEMBER', 'ADMIN'], false, true, false],
    ['MEMBER', false, ['MEMBER', 'ADMIN'], false, false, false],
  ] as const)(
    'a viewer of role %s',
    (role, manager, options, manageOwner, manageMember, manageSelf) => {
      const viewer = standing(role);
      expect(isManager(viewer)).toBe(manager);
      expect(roleOptions(viewer)).toEqual(options);
      expect(canManageMember(viewer, owner)).toBe(manageOwner);
      expect(canManageMember(viewer, plain)).toBe(manageMember);
      expect(canManageMember(viewer, self)).toBe(manageSelf);
    },
  );

  it('a former member manages nothing, whatever role was cached', () => {
    expect(isManager(standing('OWNER', false))).toBe(false);
  });
});

describe('isChangeAllowed', () => {
  const stranger = member('u-new', 'MEMBER').user;
  it.each([
    [
      'an owner makes a member owner',
      'OWNER',
      { kind: 'role', user: plain.user, role: 'OWNER' },
      true,
    ],
    [
      'an admin makes a member owner',
      'ADMIN',
      { kind: 'role', user: plain.user, role: 'OWNER' },
      false,
    ],
    ['an admin removes an owner', 'ADMIN', { kind: 'remove', user: owner.user }, false],
    ['an admin removes a member', 'ADMIN', { kind: 'remove', user: plain.user }, true],
    ['an admin adds a stranger', 'ADMIN', { kind: 'add', user: stranger }, true],
    ['an admin adds a loaded member', 'ADMIN', { kind: 'add', user: plain.user }, false],
    ['an owner removes someone not loaded', 'OWNER', { kind: 'remove', user: stranger }, false],
    ['a demoted viewer retries a removal', 'MEMBER', { kind: 'remove', user: plain.user }, false],
    [
      'anyone changes their own role',
      'OWNER',
      { kind: 'role', user: self.user, role: 'MEMBER' },
      false,
    ],
  ] as const)('%s: %s', (_name, role, change, expected) => {
    expect(isChangeAllowed(standing(role), change, loaded)).toBe(expected);
  });
});
