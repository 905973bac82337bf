// Who may change whom in a conversation's member list, by the viewer's role.
import type { Member, MemberRole } from '../../service/types';
import type { MemberChange } from './use-member-changes';

/** Shown instead of a retry once the viewer may no longer make the change. */
export const RIGHTS_CHANGED_TEXT = "Huquqlar yoki a'zolik o'zgardi.";

const ROLE_LABELS: Record<MemberRole, string> = {
  OWNER: 'Egasi',
  ADMIN: 'Admin',
  MEMBER: "A'zo",
};

export function memberRoleLabel(role: string): string {
  return role === 'OWNER' || role === 'ADMIN' ? ROLE_LABELS[role] : ROLE_LABELS.MEMBER;
}

export interface ViewerStanding {
  readonly viewerId: string | null;
  readonly isMember: boolean;
  readonly role: MemberRole | null;
}

export function isManager(viewer: ViewerStanding): boolean {
  return viewer.isMember && (viewer.role === 'OWNER' || viewer.role === 'ADMIN');
}

/** The roles the viewer may give: only an owner may make an owner. */
export function roleOptions(viewer: ViewerStanding): readonly MemberRole[] {
  return viewer.role === 'OWNER' ? ['MEMBER', 'ADMIN', 'OWNER'] : ['MEMBER', 'ADMIN'];
}

/** Whether the row offers a role select and removal. */
export function canManageMember(viewer: ViewerStanding, member: Member): boolean {
  return (
    isManager(viewer) &&
    member.user.id !== viewer.viewerId &&
    (viewer.role === 'OWNER' || member.role !== 'OWNER')
  );
}

/** Whether a change may still be made or retried with the rights and members known now. */
export function isChangeAllowed(
  viewer: ViewerStanding,
  change: Pick<MemberChange, 'kind' | 'user'> & { readonly role?: MemberRole },
  members: readonly Member[],
): boolean {
  if (!isManager(viewer) || change.user.id === viewer.viewerId) return false;
  const member = members.find((candidate) => candidate.user.id === change.user.id);
  if (change.kind === 'add') return member === undefined;
  if (member === undefined) return false;
  if (viewer.role === 'OWNER') return true;
  return member.role !== 'OWNER' && change.role !== 'OWNER';
}
