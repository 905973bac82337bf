import { useQuery } from '@tanstack/react-query';
import { AnimatePresence, motion, useIsPresent, type Transition } from 'motion/react';
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { settingsQueryKeys, type AudienceKind } from '../service/account-settings';
import { searchUsers } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { AudienceUser } from '../service/types';
import { Avatar } from '../kit/avatars';
import { Button, joinClassNames, useReducedMotion } from '../kit';
import { useAudienceChanges, type AudienceChange } from './privacy-changes';

export const AUDIENCE_SEARCH_DELAY_MS = 180;
export const AUDIENCE_SEARCH_MIN_LENGTH = 2;
export const AUDIENCE_TITLES: Readonly<Record<AudienceKind, string>> = {
  'last-seen': "Oxirgi ko'rinishni ko'ra oladiganlar",
  calls: "Qo'ng'iroq qila oladiganlar",
};
export const AUDIENCE_RETRY_ATTRIBUTE = 'data-audience-retry';
const SAVING_TEXT = 'Saqlanmoqda…';
const FALLBACK_SECONDS = 0.18;

export interface AudienceEditorProps {
  readonly open: boolean;
  /** The id of the select that opens the editor; focus goes back to it when it closes. */
  readonly sourceId: string;
  readonly title: string;
  readonly users: readonly AudienceUser[];
  readonly kind: AudienceKind;
}

function entryTransition(instant: boolean): Transition {
  if (instant) return { duration: 0 };
  const style = getComputedStyle(document.documentElement);
  const durationToken = style.getPropertyValue('--motion-popover').trim();
  const parsed = Number.parseFloat(durationToken);
  const duration = Number.isFinite(parsed)
    ? durationToken.endsWith('ms')
      ? parsed / 1000
      : parsed
    : FALLBACK_SECONDS;
  const numbers = (style.getPropertyValue('--ease-out').match(/-?[0-9.]+/g) ?? []).map(Number);
  const [a, b, c, d] = numbers;
  const ease =
    numbers.length === 4 && a !== undefined && b !== undefined && c !== undefined && d !== undefined
      ? ([a, b, c, d] as const)
      : 'easeOut';
  return { duration, ease };
}

function keyboardInput(): boolean {
  return document.documentElement.getAttribute('data-input') === 'keyboard';
}

function AudienceEntry({
  user,
  running,
  transition,
  onRemove,
}: {
  readonly user: AudienceUser;
  readonly running: boolean;
  readonly transition: Transition;
  readonly onRemove: () => void;
}) {
  const present = useIsPresent();
  return (
    <motion.li
      className="account-audience-entry"
      initial={{ height: 0, opacity: 0 }}
      animate={{ height: 'auto', opacity: 1 }}
      exit={{ height: 0, opacity: 0 }}
      transition={transition}
      inert={!present}
    >
      <Avatar src={user.avatarUrl} name={user.displayName} size="sm" />
      <span className="account-audience-name">{user.displayName}</span>
      <Button
        variant="ghost"
        disabled={running}
        aria-label={`${user.displayName}: olib tashlash`}
        onClick={onRemove}
      >
        {running ? SAVING_TEXT : 'Olib tashlash'}
      </Button>
    </motion.li>
  );
}

function names(changes: readonly AudienceChange[]): string {
  return changes.map((change) => change.user.displayName).join(', ');
}

/** The allow list of one kind, shown while its choice is "SELECTED". */
export function AudienceEditor({ open, sourceId, title, users, kind }: AudienceEditorProps) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const audience = useAudienceChanges(kind, viewerId);
  const reducedMotion = useReducedMotion();
  const editorRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [searched, setSearched] = useState('');
  // Raised by every keystroke: an addition clears the field only if nothing was typed since.
  const typing = useRef(0);
  const ids = { search: useId(), hint: useId() };
  const trimmed = text.trim();

  useEffect(() => {
    const timer = setTimeout(() => {
      setSearched(trimmed);
    }, AUDIENCE_SEARCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
    };
  }, [trimmed]);

  const searchable = open && searched.length >= AUDIENCE_SEARCH_MIN_LENGTH;
  const search = useQuery({
    queryKey: settingsQueryKeys.audienceSearch(searched),
    queryFn: ({ signal }) => searchUsers(searched, signal),
    enabled: searchable,
  });

  // Focus that was inside goes back to the select when the editor closes.
  const wasOpen = useRef(open);
  useLayoutEffect(() => {
    if (wasOpen.current && !open) {
      const active = document.activeElement;
      const inside = active !== null && (editorRef.current?.contains(active) ?? false);
      if (inside || active === document.body || active === null)
        document.getElementById(sourceId)?.focus();
    }
    wasOpen.current = open;
  }, [open, sourceId]);

  const change = (user: AudienceUser, add: boolean) => {
    if (audience.running.has(user.id)) return;
    searchRef.current?.focus();
    const typed = typing.current;
    audience
      .change(user, add)
      .then(() => {
        if (add && typing.current === typed) setText('');
      })
      .catch(() => undefined);
  };

  const listed = new Set(users.map((user) => user.id));
  const results = (search.data?.items ?? []).filter((user) => !user.isSelf && !listed.has(user.id));
  const waiting = trimmed.length >= AUDIENCE_SEARCH_MIN_LENGTH && trimmed !== searched;

  let searchPart;
  if (trimmed.length < AUDIENCE_SEARCH_MIN_LENGTH) {
    searchPart = (
      <p className="account-audience-hint">Qidirish uchun kamida 2 ta belgi kiriting.</p>
    );
  } else if (waiting || search.isFetching) {
    searchPart = <p className="account-audience-hint">Odamlar qidirilmoqda…</p>;
  } else if (search.isError) {
    searchPart = (
      <p className="account-audience-hint">
        Qidiruv yuklanmadi.{' '}
        <Button
          variant="ghost"
          onClick={() => {
            searchRef.current?.focus();
            void search.refetch();
          }}
        >
          Qayta qidirish
        </Button>
      </p>
    );
  } else if (results.length === 0) {
    searchPart = <p className="account-audience-hint">Qo'shish uchun mos hisob topilmadi.</p>;
  } else {
    searchPart = (
      <ul className="account-audience-results">
        {results.map((user) => {
          const running = audience.running.has(user.id);
          return (
            <li key={user.id}>
              <Button
                variant="secondary"
                className="account-audience-result"
                disabled={running}
                onClick={() => {
                  change(
                    {
                      id: user.id,
                      displayName: user.displayName,
                      username: user.username,
                      avatarUrl: user.avatarUrl,
                    },
                    true,
                  );
                }}
              >
                <Avatar src={user.avatarUrl} name={user.displayName} size="sm" />
                <span>
                  <bdi>{user.displayName}</bdi>
                  {user.username !== null && user.username !== '' ? ` · @${user.username}` : ''}
                </span>
                <span className="account-audience-add">{running ? SAVING_TEXT : "Qo'shish"}</span>
              </Button>
            </li>
          );
        })}
      </ul>
    );
  }

  const failedAlert = audience.failed.length > 0 && !audience.anyRunning;
  let feedback;
  if (audience.anyRunning) feedback = 'Ruxsatlar saqlanmoqda…';
  else if (audience.failed.length > 0)
    feedback = (
      <>
        Saqlanmadi: {names(audience.failed)}.{' '}
        <Button
          variant="ghost"
          {...{ [AUDIENCE_RETRY_ATTRIBUTE]: 'true' }}
          onClick={() => {
            for (const failed of audience.failed) change(failed.user, failed.add);
          }}
        >
          Qayta saqlash
        </Button>
      </>
    );
  else if (audience.lastSuccess !== null)
    feedback = (
      <>
        <bdi>{audience.lastSuccess.user.displayName}</bdi>
        {` ${audience.lastSuccess.add ? "qo'shildi" : "ro'yxatdan olindi"}.${
          users.length === 0 ? " Ro'yxat bo'sh." : ''
        }`}
      </>
    );
  else
    feedback =
      users.length > 0
        ? 'Faqat tanlangan hisoblar ruxsat oladi.'
        : 'Hozircha hech kim tanlanmagan.';

  const transition = entryTransition(reducedMotion || keyboardInput());

  return (
    <div
      ref={editorRef}
      className={joinClassNames('settings-disclosure', 'account-audience-editor', open && 'open')}
      hidden={!open}
      inert={!open}
    >
      <h3 className="account-audience-title">{`${title} · ${String(users.length)}`}</h3>
      <label className="account-field-label" htmlFor={ids.search}>
        Odam qo'shish
      </label>
      <input
        id={ids.search}
        ref={searchRef}
        className="account-input"
        placeholder="Ism yoki username"
        value={text}
        autoComplete="off"
        onChange={(event) => {
          typing.current += 1;
          setText(event.currentTarget.value);
        }}
      />
      {searchPart}
      <p className="account-audience-feedback" role={failedAlert ? 'alert' : 'status'}>
        {feedback}
      </p>
      <ul className="account-audience-list">
        <AnimatePresence initial={false}>
          {users.map((user) => (
            <AudienceEntry
              key={user.id}
              user={user}
              running={audience.running.has(user.id)}
              transition={transition}
              onRemove={() => {
                change(user, false);
              }}
            />
          ))}
        </AnimatePresence>
      </ul>
    </div>
  );
}
