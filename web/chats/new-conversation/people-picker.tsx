import { ArrowRight, Check, Loader2, Plus, Search } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import type { UserSummary } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button } from '../../kit';

/** Searches start at this many characters of trimmed text. */
export const PEOPLE_SEARCH_MIN_LENGTH = 2;

export const PEOPLE_PICKER_TEXTS = {
  placeholder: "Ism yoki @username bo'yicha qidiring",
  label: "Ism yoki username bo'yicha qidirish",
  hintTitle: 'Kimni qidiramiz?',
  hint: 'Ism yoki @username bilan qidiring. Boshlash uchun kamida ikki harf kiriting.',
  failedTitle: 'Qidiruv ishlamadi',
  retry: 'Odamlarni qayta qidirish',
  pending: 'Odamlar qidirilmoqda…',
  emptyTitle: 'Hech kim topilmadi',
  empty: "Ism yoki username yozilishini tekshirib ko'ring.",
  noUsername: 'Tavlo foydalanuvchisi',
  verified: '✓',
} as const;

export type PeoplePickerMode = 'direct' | 'group';

export interface PeoplePickerProps {
  readonly mode: PeoplePickerMode;
  readonly query: string;
  readonly onQueryChange: (query: string) => void;
  /** The results of the settled search; ignored while pending. */
  readonly users: readonly UserSummary[];
  readonly selected: readonly UserSummary[];
  readonly pending: boolean;
  /** The failed search's message, or null. */
  readonly error: string | null;
  readonly onRetry: () => void;
  readonly disabled: boolean;
  readonly onSelect: (user: UserSummary) => void;
}

export function PeoplePicker({
  mode,
  query,
  onQueryChange,
  users,
  selected,
  pending,
  error,
  onRetry,
  disabled,
  onSelect,
}: PeoplePickerProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const short = query.trim().length < PEOPLE_SEARCH_MIN_LENGTH;

  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  let body;
  if (short) {
    body = <PickerState title={PEOPLE_PICKER_TEXTS.hintTitle} text={PEOPLE_PICKER_TEXTS.hint} />;
  } else if (error !== null) {
    body = (
      <PickerState title={PEOPLE_PICKER_TEXTS.failedTitle} text={error}>
        <Button
          variant="secondary"
          disabled={disabled}
          onClick={() => {
            inputRef.current?.focus();
            onRetry();
          }}
        >
          {PEOPLE_PICKER_TEXTS.retry}
        </Button>
      </PickerState>
    );
  } else if (pending) {
    body = <PickerState title={PEOPLE_PICKER_TEXTS.pending} />;
  } else if (users.length === 0) {
    body = <PickerState title={PEOPLE_PICKER_TEXTS.emptyTitle} text={PEOPLE_PICKER_TEXTS.empty} />;
  } else {
    body = (
      <ul className="people-picker-results">
        {users.map((user) => (
          <li key={user.id}>
            <PersonButton
              user={user}
              mode={mode}
              chosen={selected.some((person) => person.id === user.id)}
              disabled={disabled}
              onSelect={onSelect}
            />
          </li>
        ))}
      </ul>
    );
  }

  return (
    <div className="people-picker">
      <div className="people-picker-field">
        <Search size={16} aria-hidden="true" />
        <input
          ref={inputRef}
          type="search"
          value={query}
          placeholder={PEOPLE_PICKER_TEXTS.placeholder}
          aria-label={PEOPLE_PICKER_TEXTS.label}
          disabled={disabled}
          onChange={(event) => {
            onQueryChange(event.target.value);
          }}
        />
        {pending && !short ? <Loader2 className="spin" size={16} aria-hidden="true" /> : null}
      </div>
      <div className="people-picker-area" aria-busy={pending && !short}>
        {body}
      </div>
    </div>
  );
}

function PickerState({
  title,
  text,
  children,
}: {
  readonly title: string;
  readonly text?: string;
  readonly children?: ReactNode;
}) {
  return (
    <div className="people-picker-state">
      <strong>{title}</strong>
      {text === undefined ? null : <p>{text}</p>}
      {children}
    </div>
  );
}

function PersonButton({
  user,
  mode,
  chosen,
  disabled,
  onSelect,
}: {
  readonly user: UserSummary;
  readonly mode: PeoplePickerMode;
  readonly chosen: boolean;
  readonly disabled: boolean;
  readonly onSelect: (user: UserSummary) => void;
}) {
  let end;
  if (mode === 'direct') end = <ArrowRight size={16} aria-hidden="true" />;
  else if (chosen) end = <Check size={16} aria-hidden="true" />;
  else end = <Plus size={16} aria-hidden="true" />;
  return (
    <button
      type="button"
      className="people-picker-person"
      aria-pressed={mode === 'group' ? chosen : undefined}
      disabled={disabled}
      onClick={() => {
        onSelect(user);
      }}
    >
      <Avatar src={user.avatarThumbUrl ?? user.avatarUrl} name={user.displayName} size="sm" />
      <span className="people-picker-person-text">
        <span className="people-picker-person-name">
          {user.displayName}
          {user.isVerified ? ` ${PEOPLE_PICKER_TEXTS.verified}` : null}
        </span>
        <span className="people-picker-person-handle">
          {user.username === null ? PEOPLE_PICKER_TEXTS.noUsername : `@${user.username}`}
        </span>
      </span>
      <span className="people-picker-person-end">{end}</span>
    </button>
  );
}
