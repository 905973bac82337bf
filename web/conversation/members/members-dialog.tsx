import { useInfiniteQuery, useQuery, type UseInfiniteQueryResult } from '@tanstack/react-query';
import { Check, Search, Trash2, UserPlus, X } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { errorMessage } from '../../service/api-error';
import { searchUsers } from '../../service/endpoints';
import { useSessionStore } from '../../service/session-store';
import type { Conversation, Member, MemberRole, UserSummary } from '../../service/types';
import { Avatar } from '../../shell/avatars';
import {
  ConversationActionConfirmation,
  IconButton,
  joinClassNames,
  useModalDialog,
  useSettledValue,
} from '../../shell/kit';
import {
  canManageMember,
  isChangeAllowed,
  isManager,
  memberRoleLabel,
  roleOptions,
  type ViewerStanding,
} from './member-rights';
import { loadedMembers, membersQueryOptions, type MemberPages } from './members-query';
import { useMemberChanges, type TrackedChange } from './use-member-changes';
import './members.css';

export const SEARCH_DEBOUNCE_MS = 180;
export const SEARCH_MIN_LENGTH = 2;
export const RIGHTS_CHANGED_TEXT = "Huquqlar yoki a'zolik o'zgardi.";
export const REMOVAL_UNAVAILABLE_TEXT = "Huquqlar yoki a'zolik o'zgardi. Bu amal endi mavjud emas.";
const NO_USERNAME_TEXT = 'Tavlo foydalanuvchisi';
const SEARCH_LABEL = "Yangi a'zoni qidiring";

export function formatMemberCount(count: number): string {
  return `${new Intl.NumberFormat('uz').format(count)} a'zo`;
}

function handle(user: UserSummary): string {
  return user.username === null ? NO_USERNAME_TEXT : `@${user.username}`;
}

export interface MembersDialogProps {
  readonly conversation: Conversation;
  readonly open: boolean;
  readonly onClose: () => void;
}

export function MembersDialog({ open, ...props }: MembersDialogProps) {
  return open ? <OpenMembersDialog {...props} /> : null;
}

function OpenMembersDialog({ conversation, onClose }: Omit<MembersDialogProps, 'open'>) {
  const { dialogRef, close } = useModalDialog(onClose);
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const members = useInfiniteQuery(membersQueryOptions(conversation.id));
  const changes = useMemberChanges(conversation.id);
  const list = loadedMembers(members.data);
  const viewer: ViewerStanding = {
    viewerId,
    isMember: conversation.viewer.isMember,
    role: conversation.viewer.role,
  };
  const manager = isManager(viewer);
  const [searchOpen, setSearchOpen] = useState(false);
  const [removing, setRemoving] = useState<Member | null>(null);
  const regionRef = useRef<HTMLDivElement>(null);
  const feedbackRef = useRef<HTMLDivElement>(null);
  const addButtonRef = useRef<HTMLButtonElement>(null);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape' || removing !== null) return;
    event.preventDefault();
    close();
  };

  const closeRemoval = () => {
    setRemoving(null);
    window.requestAnimationFrame(() => {
      if (document.activeElement === document.body) feedbackRef.current?.focus();
    });
  };

  const retry = (state: TrackedChange) => {
    if (state.change.kind === 'remove') {
      const member = list.find((candidate) => candidate.user.id === state.change.user.id);
      if (member !== undefined) setRemoving(member);
      return;
    }
    feedbackRef.current?.focus();
    changes.run(state.change);
  };

  return (
    <dialog
      ref={dialogRef}
      className="members-dialog"
      aria-labelledby="members-dialog-title"
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <header className="members-dialog-header">
        <div>
          <small>SUHBAT BOSHQARUVI</small>
          <h2 id="members-dialog-title">A&apos;zolar</h2>
        </div>
        <IconButton label="Yopish" onClick={close}>
          <X size={18} aria-hidden="true" />
        </IconButton>
      </header>
      {manager && (
        <div className="members-add-bar">
          {searchOpen ? null : (
            <button
              ref={addButtonRef}
              type="button"
              className="members-add-button"
              onClick={() => {
                setSearchOpen(true);
              }}
            >
              <UserPlus size={16} aria-hidden="true" />
              A&apos;zo qo&apos;shish
            </button>
          )}
        </div>
      )}
      <div
        ref={regionRef}
        className="members-region"
        role="region"
        aria-label="Suhbat a'zolari"
        tabIndex={-1}
      >
        {manager && searchOpen ? (
          <MemberSearch
            members={list}
            membersRefreshing={members.isFetching || members.isError}
            viewerId={viewerId}
            changes={changes}
            onClose={() => {
              setSearchOpen(false);
              window.requestAnimationFrame(() => addButtonRef.current?.focus());
            }}
          />
        ) : null}
        <MemberList
          members={list}
          query={members}
          viewer={viewer}
          changes={changes}
          regionRef={regionRef}
          onRemove={setRemoving}
          onRetry={retry}
        />
      </div>
      <footer className="members-footer">
        <div
          ref={feedbackRef}
          className="members-feedback"
          tabIndex={-1}
          role={changes.failed.length > 0 ? 'alert' : undefined}
        >
          {changes.pending.length > 0 && (
            <p>{`${String(changes.pending.length)} ta so'rov bajarilmoqda…`}</p>
          )}
          {changes.failed.map((state) => (
            <p key={state.change.user.id}>
              <bdi>{state.change.user.displayName}</bdi>
              {`: ${errorMessage(state.error)} `}
              {isChangeAllowed(viewer, state.change, list) ? (
                <button
                  type="button"
                  onClick={() => {
                    retry(state);
                  }}
                >
                  <bdi>{state.change.user.displayName}</bdi>: qayta saqlash
                </button>
              ) : (
                RIGHTS_CHANGED_TEXT
              )}
            </p>
          ))}
          {changes.pending.length === 0 && changes.failed.length === 0 && (
            <LastSuccess latest={changes.latest} />
          )}
        </div>
        <p className="members-count">{formatMemberCount(conversation.memberCount)}</p>
      </footer>
      {removing !== null && (
        <RemovalConfirmation
          conversation={conversation}
          member={removing}
          state={changes.latest.get(removing.user.id)}
          allowed={isChangeAllowed(viewer, { kind: 'remove', user: removing.user }, list)}
          onConfirm={(closeConfirmation) => {
            changes.run({ kind: 'remove', user: removing.user }, closeConfirmation);
          }}
          onClose={closeRemoval}
        />
      )}
    </dialog>
  );
}

function LastSuccess({ latest }: { readonly latest: ReadonlyMap<string, TrackedChange> }) {
  let newest: TrackedChange | null = null;
  for (const state of latest.values()) {
    if (newest === null || state.startedAt > newest.startedAt) newest = state;
  }
  if (newest?.status !== 'success') return null;
  return (
    <p>
      <bdi>{newest.change.user.displayName}</bdi>: so&apos;rov bajarildi.
    </p>
  );
}

function RemovalConfirmation({
  conversation,
  member,
  state,
  allowed,
  onConfirm,
  onClose,
}: {
  readonly conversation: Conversation;
  readonly member: Member;
  readonly state: TrackedChange | undefined;
  readonly allowed: boolean;
  readonly onConfirm: (close: () => void) => void;
  readonly onClose: () => void;
}) {
  const removal = state?.change.kind === 'remove' ? state : undefined;
  const busy = removal?.status === 'pending';
  const title = conversation.title ?? 'Suhbat';
  let error: string | null = null;
  if (!allowed && !busy) error = REMOVAL_UNAVAILABLE_TEXT;
  else if (removal?.status === 'error') error = errorMessage(removal.error);
  return (
    <ConversationActionConfirmation
      kind="remove-member"
      name={member.user.displayName}
      prompt={`Bu foydalanuvchi “${title}” suhbatidan olib tashlansinmi?`}
      busy={busy}
      error={error}
      unavailable={!allowed && !busy}
      onConfirm={(close) => {
        if (allowed) onConfirm(close);
      }}
      onClose={onClose}
    />
  );
}

function MemberList({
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
        <span>{handle(member.user)}</span>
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

function MemberSearch({
  members,
  membersRefreshing,
  viewerId,
  changes,
  onClose,
}: {
  readonly members: readonly Member[];
  readonly membersRefreshing: boolean;
  readonly viewerId: string | null;
  readonly changes: ReturnType<typeof useMemberChanges>;
  readonly onClose: () => void;
}) {
  const inputRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const trimmed = text.trim();
  const settled = useSettledValue(trimmed, SEARCH_DEBOUNCE_MS);
  const enabled = settled.length >= SEARCH_MIN_LENGTH && settled === trimmed;
  const search = useQuery({
    queryKey: ['users', 'search', settled],
    queryFn: ({ signal }) => searchUsers(settled, signal),
    enabled,
  });
  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  let status: string;
  let failed = false;
  if (trimmed.length < SEARCH_MIN_LENGTH) {
    status = 'Ism yoki foydalanuvchi nomidan kamida 2 belgi kiriting.';
  } else if (!enabled || search.isFetching) status = 'Qidirilmoqda…';
  else if (search.isError) {
    status = "Qidiruvni bajarib bo'lmadi.";
    failed = true;
  } else if ((search.data?.items.length ?? 0) === 0) status = 'Foydalanuvchi topilmadi.';
  else status = 'Kerakli foydalanuvchini tanlang.';
  const found = enabled && !search.isError ? (search.data?.items ?? []) : [];

  const stateWord = (user: UserSummary): { text: string; disabled: boolean } => {
    const state = changes.latest.get(user.id);
    const addition = state?.change.kind === 'add' ? state : undefined;
    if (addition?.status === 'pending') return { text: "Qo'shilmoqda…", disabled: true };
    const isMember = members.some((member) => member.user.id === user.id);
    // Just added, while the list has not (or could not) refetch with the user in it.
    const justAdded = addition?.status === 'success' && membersRefreshing;
    if (user.id === viewerId || isMember || justAdded) {
      return { text: "Allaqachon a'zo", disabled: true };
    }
    if (addition?.status === 'error') return { text: 'Qayta urinish', disabled: false };
    return { text: "Qo'shish", disabled: false };
  };

  return (
    <div className="members-search">
      <div className="members-search-bar">
        <Search size={16} aria-hidden="true" />
        <input
          ref={inputRef}
          type="search"
          value={text}
          placeholder={SEARCH_LABEL}
          aria-label={SEARCH_LABEL}
          onChange={(event) => {
            setText(event.target.value);
          }}
        />
        <IconButton size="sm" label="Qidiruvni yopish" onClick={onClose}>
          <X size={14} aria-hidden="true" />
        </IconButton>
      </div>
      {failed ? (
        <div role="alert">
          {status}{' '}
          <button
            type="button"
            onClick={() => {
              inputRef.current?.focus();
              void search.refetch();
            }}
          >
            Qidiruvni qayta urinish
          </button>
        </div>
      ) : (
        <p role="status">{status}</p>
      )}
      <ul className="members-search-results">
        {found.map((user) => {
          const word = stateWord(user);
          return (
            <li key={user.id}>
              <button
                type="button"
                className="members-search-result"
                disabled={word.disabled}
                onClick={() => {
                  inputRef.current?.focus();
                  changes.run({ kind: 'add', user });
                }}
              >
                <Avatar
                  size="sm"
                  src={user.avatarThumbUrl ?? user.avatarUrl}
                  name={user.displayName}
                />
                <span className="member-identity">
                  <strong>{user.displayName}</strong>
                  <span>{handle(user)}</span>
                </span>
                <span className="members-search-state">{word.text}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
