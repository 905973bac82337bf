// The dialog's member list: paging, load failures and each member's role, removal and retry.
import type { UseInfiniteQueryResult } from '@tanstack/react-query';
import { Check, Trash2 } from 'lucide-react';
import { useRef, type RefObject } from 'react';
import { errorMessage } from '../../service/api-error';
import type { Member, MemberRole } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { IconButton, joinClassNames } from '../../kit';
import {
  canManageMember,
  isChangeAllowed,
  memberRoleLabel,
  RIGHTS_CHANGED_TEXT,
  roleOptions,
  type ViewerStanding,
} from './member-rights';
import type { MemberPages } from './members-query';
import type { TrackedChange, useMemberChanges } from './use-member-changes';
import { userHandle } from './user-handle';

export function MemberList({
  members,
  query,
  viewer,
  changes,
  regionRef,
  onRemove,
  onRetry,
}: {
  readonly members: readonly Member[];
  readonly query: UseInfiniteQueryResult<MemberPages>;
  readonly viewer: ViewerStanding;
  readonly changes: ReturnType<typeof useMemberChanges>;
  readonly regionRef: RefObject<HTMLDivElement | null>;
  readonly onRemove: (member: Member) => void;
  readonly onRetry: (state: TrackedChange) => void;
}) {
  const focusRegion = () => regionRef.current?.focus();
  if (query.isPending) return <p role="status">A&apos;zolar yuklanmoqda…</p>;
  const failure = query.isError
    ? members.length === 0
      ? { text: "A'zolar yuklanmadi.", retry: "Ro'yxatni qayta yuklash", more: false }
      : query.isFetchNextPageError
        ? {
            text: "Qolgan a'zolar yuklanmadi.",
            retry: "Qolgan a'zolarni qayta yuklash",
            more: true,
          }
        : {
            text: "Ro'yxatni yangilab bo'lmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
            retry: "Ro'yxatni qayta yuklash",
            more: false,
          }
    : null;
  return (
    <>
      {failure !== null && (
        <div role="alert" className="members-failure">
          <p>{failure.text}</p>
          <button
            type="button"
            onClick={() => {
              focusRegion();
              void (failure.more ? query.fetchNextPage() : query.refetch());
            }}
          >
            {failure.retry}
          </button>
        </div>
      )}
      {members.length === 0 && !query.isError && <p>Hozircha a&apos;zolar yo&apos;q.</p>}
      <ul className="members-list">
        {members.map((member) => (
          <MemberRow
            key={member.user.id}
            member={member}
            viewer={viewer}
            members={members}
            state={changes.latest.get(member.user.id)}
            onRole={(role) => {
              changes.run({ kind: 'role', user: member.user, role });
            }}
            onRemove={() => {
              onRemove(member);
            }}
            onRetry={onRetry}
          />
        ))}
      </ul>
      {query.hasNextPage && !query.isFetchNextPageError && (
        <button
          type="button"
          className="members-more"
          disabled={query.isFetchingNextPage}
          onClick={() => {
            focusRegion();
            void query.fetchNextPage();
          }}
        >
          {query.isFetchingNextPage ? 'Yuklanmoqda…' : "Yana ko'rsatish"}
        </button>
      )}
    </>
  );
}

function MemberRow({
  member,
  viewer,
  members,
  state,
  onRole,
  onRemove,
  onRetry,
}: {
  readonly member: Member;
  readonly viewer: ViewerStanding;
  readonly members: readonly Member[];
  readonly state: TrackedChange | undefined;
  readonly onRole: (role: MemberRole) => void;
  readonly onRemove: () => void;
  readonly onRetry: (state: TrackedChange) => void;
}) {
  const rowRef = useRef<HTMLLIElement>(null);
  const name = member.user.displayName;
  const own = member.user.id === viewer.viewerId;
  const pending = state?.status === 'pending';
  const shownRole = pending && state.change.kind === 'role' ? state.change.role : member.role;
  const manageable = canManageMember(viewer, member);
  return (
    <li ref={rowRef} className="member-row" tabIndex={-1} aria-label={name}>
      <Avatar size="sm" src={member.user.avatarThumbUrl ?? member.user.avatarUrl} name={name} />
      <span className="member-identity">
        <strong>{own ? `${name} (siz)` : name}</strong>
        <span>{userHandle(member.user)}</span>
      </span>
      {manageable ? (
        <>
          <select
            className={joinClassNames('member-role', `role-${shownRole.toLowerCase()}`)}
            aria-label={`${name}: suhbatdagi rol`}
            value={shownRole}
            disabled={pending}
            onChange={(event) => {
              const role = roleOptions(viewer).find((option) => option === event.target.value);
              if (role === undefined) return;
              rowRef.current?.focus();
              onRole(role);
            }}
          >
            {roleOptions(viewer).map((role) => (
              <option key={role} value={role}>
                {memberRoleLabel(role)}
              </option>
            ))}
          </select>
          <IconButton
            size="sm"
            label={`${name}: a'zoni olib tashlash`}
            disabled={pending}
            onClick={onRemove}
          >
            <Trash2 size={16} aria-hidden="true" />
          </IconButton>
        </>
      ) : (
        <>
          <span className="member-role-label">{memberRoleLabel(member.role)}</span>
          <Check size={16} aria-hidden="true" className="member-check" />
        </>
      )}
      {pending && <span className="member-feedback">Saqlanmoqda…</span>}
      {state?.status === 'error' && (
        <span className="member-feedback" role="alert">
          {`${errorMessage(state.error)} `}
          {isChangeAllowed(viewer, state.change, members) ? (
            <button
              type="button"
              onClick={() => {
                onRetry(state);
              }}
            >
              {`${name}: qayta urinish`}
            </button>
          ) : (
            RIGHTS_CHANGED_TEXT
          )}
        </span>
      )}
    </li>
  );
}
