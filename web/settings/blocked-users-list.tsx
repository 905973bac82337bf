import { useInfiniteQuery } from '@tanstack/react-query';
import { memo, useCallback, useLayoutEffect, useRef } from 'react';
import { settingsQueryKeys } from '../service/account-settings';
import { listBlockedUsers } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { AudienceUser } from '../service/types';
import { Avatar } from '../kit/avatars';
import { Button } from '../kit';
import { useUnblocks } from './privacy-changes';

export const UNBLOCK_RETRY_ATTRIBUTE = 'data-unblock-retry';
const NAMELESS = 'Hisob';

/** Users in page order, each once (a refetch may move a user to a later page). */
function uniqueUsers(pages: readonly { readonly items: readonly AudienceUser[] }[]) {
  const seen = new Set<string>();
  const users: AudienceUser[] = [];
  for (const page of pages) {
    for (const user of page.items) {
      if (seen.has(user.id)) continue;
      seen.add(user.id);
      users.push(user);
    }
  }
  return users;
}

interface BlockedRowProps {
  readonly user: AudienceUser;
  readonly running: boolean;
  readonly failed: boolean;
  readonly onUnblock: (user: AudienceUser) => void;
}

/**
 * A row draws again only when what it shows changed: a refetch after an unblock brings every
 * account as a new object, and the pages shift by one, so identity alone would draw every row.
 */
function sameRow(previous: BlockedRowProps, next: BlockedRowProps): boolean {
  const before = previous.user;
  const after = next.user;
  return (
    previous.running === next.running &&
    previous.failed === next.failed &&
    previous.onUnblock === next.onUnblock &&
    before.id === after.id &&
    before.displayName === after.displayName &&
    before.username === after.username &&
    before.avatarUrl === after.avatarUrl
  );
}

const BlockedRow = memo(function BlockedRow({
  user,
  running,
  failed: failedLast,
  onUnblock,
}: BlockedRowProps) {
  const failed = !running && failedLast;
  return (
    <li className="account-blocked-row">
      <Avatar src={user.avatarUrl} name={user.displayName} size="sm" />
      <span className="account-blocked-copy">
        <strong>{user.displayName}</strong>
        <span>
          {user.username !== null && user.username !== '' ? `@${user.username}` : "Tavlo a'zosi"}
        </span>
        {failed && (
          <span className="account-blocked-error">Blokdan chiqarib bo'lmadi. Qayta urining.</span>
        )}
      </span>
      <Button
        variant="secondary"
        disabled={running}
        aria-label={`${user.displayName}: ${failed ? 'qayta urinish' : 'blokdan chiqarish'}`}
        {...(failed ? { [UNBLOCK_RETRY_ATTRIBUTE]: 'true' } : {})}
        onClick={() => {
          onUnblock(user);
        }}
      >
        {running ? 'Chiqarilmoqda…' : failed ? 'Qayta urinish' : 'Blokdan chiqarish'}
      </Button>
    </li>
  );
}, sameRow);

/** The blocked accounts by pages of 30, each with its unblock button. */
// Memoised: the page around it re-renders on every change it reports, which leaves the list alone.
export const BlockedUsersList = memo(function BlockedUsersList() {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const regionRef = useRef<HTMLDivElement>(null);
  const list = useInfiniteQuery({
    queryKey: settingsQueryKeys.blocked,
    queryFn: ({ pageParam, signal }) => listBlockedUsers(pageParam, signal),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (page) => page.nextCursor ?? undefined,
  });
  const unblocks = useUnblocks(viewerId);
  const users = uniqueUsers(list.data?.pages ?? []);
  const focusRegion = () => {
    regionRef.current?.focus();
  };
  // One handler for every row, so a row re-renders only when its own user or state changes.
  const latestUnblock = useRef(unblocks.unblock);
  useLayoutEffect(() => {
    latestUnblock.current = unblocks.unblock;
  });
  const unblock = useCallback((user: AudienceUser) => {
    regionRef.current?.focus();
    latestUnblock.current(user);
  }, []);

  let status = '';
  if (unblocks.running.size > 0)
    status = `${String(unblocks.running.size)} ta hisob blokdan chiqarilmoqda…`;
  else if (
    unblocks.lastSuccess !== null &&
    !users.some((user) => user.id === unblocks.lastSuccess?.id)
  )
    status = `${unblocks.lastSuccess.displayName || NAMELESS} blokdan chiqarildi.`;

  const firstLoadFailed = list.isError && !list.isFetchNextPageError;
  return (
    <div
      ref={regionRef}
      className="account-blocked"
      role="region"
      aria-label="Bloklangan hisoblar ro'yxati"
      tabIndex={-1}
    >
      <p className="account-settings-status" role="status">
        {status}
      </p>
      {list.isPending ? <p className="account-settings-status">Hisoblar yuklanmoqda…</p> : null}
      {firstLoadFailed && (
        <p className="account-settings-status" role="alert">
          {list.data !== undefined
            ? "Ro'yxat yangilanmadi. Yuklangan hisoblar saqlanadi."
            : 'Bloklangan hisoblar yuklanmadi.'}{' '}
          <Button
            variant="ghost"
            onClick={() => {
              focusRegion();
              void list.refetch();
            }}
          >
            Qayta yuklash
          </Button>
        </p>
      )}
      {users.length > 0 && (
        <ul className="account-blocked-list">
          {users.map((user) => (
            <BlockedRow
              key={user.id}
              user={user}
              running={unblocks.running.has(user.id)}
              failed={unblocks.failed.has(user.id)}
              onUnblock={unblock}
            />
          ))}
        </ul>
      )}
      {list.isSuccess && users.length === 0 && (
        <p className="account-settings-status">
          {list.hasNextPage
            ? "Yuklangan hisoblar blokdan chiqarildi. Keyingi sahifani ko'rishingiz mumkin."
            : "Bloklangan hisoblar yo'q."}
        </p>
      )}
      {list.isFetchNextPageError && (
        <p className="account-settings-status" role="alert">
          Qolgan hisoblar yuklanmadi. Yuqoridagi hisoblar bilan ishlash mumkin.
        </p>
      )}
      {list.hasNextPage && (
        <Button
          variant="secondary"
          disabled={list.isFetching}
          onClick={() => {
            focusRegion();
            void list.fetchNextPage();
          }}
        >
          {list.isFetchingNextPage
            ? 'Yuklanmoqda…'
            : list.isFetchNextPageError
              ? 'Qolgan hisoblarni qayta yuklash'
              : "Ko'proq ko'rsatish"}
        </Button>
      )}
    </div>
  );
});
