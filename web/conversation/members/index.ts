export {
  ConversationMembersPreview,
  formatParticipantCount,
  type ConversationMembersPreviewProps,
} from './conversation-members-preview';
export {
  canManageMember,
  isChangeAllowed,
  isManager,
  memberRoleLabel,
  roleOptions,
  type ViewerStanding,
} from './member-rights';
export { formatMemberCount, MembersDialog, type MembersDialogProps } from './members-dialog';
export {
  loadedMembers,
  membersQueryOptions,
  MEMBERS_STALE_MS,
  type MemberPages,
} from './members-query';
export {
  ADD_SKIPPED_TEXT,
  memberChangesKey,
  SESSION_CLOSED_TEXT,
  useMemberChanges,
  type MemberChange,
  type MemberChangeInput,
  type MemberChanges,
  type TrackedChange,
} from './use-member-changes';
