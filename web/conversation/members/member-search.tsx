// Finding people to add: a debounced user search whose results say who is already a member.
import { useQuery } from '@tanstack/react-query';
import { Search, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { searchUsers } from '../../service/endpoints';
import type { Member, UserSummary } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { IconButton, useSettledValue } from '../../kit';
import type { useMemberChanges } from './use-member-changes';
import { userHandle } from './user-handle';

export const SEARCH_DEBOUNCE_MS = 180;
export const SEARCH_MIN_LENGTH = 2;
const SEARCH_LABEL = "Yangi a'zoni qidiring";

export function MemberSearch({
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
                  <span>{userHandle(user)}</span>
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
