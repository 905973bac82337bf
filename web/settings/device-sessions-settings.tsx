import { useMutation, useMutationState, useQuery, useQueryClient } from '@tanstack/react-query';
import { Laptop, Smartphone } from 'lucide-react';
import { useRef } from 'react';
import {
  isSignedInViewer,
  SETTINGS_MUTATION_KEPT_MS,
  SettingsChangeRefused,
  settingsMutationKeys,
  settingsQueryKeys,
} from '../service/account-settings';
import { listDeviceSessions, revokeDeviceSession } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { DeviceSession } from '../service/types';
import { Button, parseServiceTime } from '../kit';
import { SettingsCard } from './settings-blocks';
import { isDesktopSession } from './settings-status';

export const SESSION_CLOSE_FAILED_TEXT = "Sessiyani yopib bo'lmadi. Qayta urining.";
export const SESSION_CLOSED_SUFFIX = ': sessiya yopildi.';
const CLOSING_SUFFIX = ': sessiya yopilmoqda…';
const STAYING_TEXT = 'Bu qurilmada ishlashda davom etasiz.';

export interface SessionCloseChange {
  readonly session: DeviceSession;
  readonly viewerId: string;
}

/** When the session was last used, else when it began; a dash when neither is a time. */
export function lastActivity(session: Pick<DeviceSession, 'lastUsedAt' | 'createdAt'>): string {
  const at = parseServiceTime(session.lastUsedAt ?? '') ?? parseServiceTime(session.createdAt);
  return at === null ? '—' : at.toLocaleString('uz-UZ');
}

/** Refused without a request: another viewer now, or this very session. */
export function assertClosable({ session, viewerId }: SessionCloseChange): void {
  if (!isSignedInViewer(viewerId) || session.isCurrent)
    throw new SettingsChangeRefused('session-close');
}

/** The section "Kirgan qurilmalar": every signed-in device; any other can be signed out. */
export function DeviceSessionsSettings() {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const client = useQueryClient();
  const regionRef = useRef<HTMLDivElement>(null);
  const mutationKey = settingsMutationKeys.sessionClose(viewerId);
  const sessions = useQuery({
    queryKey: settingsQueryKeys.sessions,
    queryFn: ({ signal }) => listDeviceSessions(signal),
  });
  const close = useMutation({
    mutationKey,
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: async (change: SessionCloseChange) => {
      assertClosable(change);
      return revokeDeviceSession(change.session.id);
    },
    onSuccess: async (_answer, { session, viewerId: owner }) => {
      if (!isSignedInViewer(owner)) return;
      await client.cancelQueries({ queryKey: settingsQueryKeys.sessions, exact: true });
      if (!isSignedInViewer(owner)) return;
      client.setQueryData<DeviceSession[]>(settingsQueryKeys.sessions, (list) =>
        list?.filter((entry) => entry.id !== session.id),
      );
      void client.invalidateQueries({ queryKey: settingsQueryKeys.sessions, exact: true });
    },
  });
  const changes = useMutationState({
    filters: { mutationKey },
    select: (entry) => ({
      status: entry.state.status,
      submittedAt: entry.state.submittedAt,
      change: entry.state.variables as SessionCloseChange | undefined,
    }),
  })
    .filter((entry) => entry.change !== undefined && entry.status !== 'idle')
    .sort((a, b) => a.submittedAt - b.submittedAt);

  const latest = new Map<string, (typeof changes)[number]>();
  for (const entry of changes) if (entry.change) latest.set(entry.change.session.id, entry);
  const statusOf = (id: string) => latest.get(id)?.status;
  const closing = [...latest.values()].filter((entry) => entry.status === 'pending');
  const lastDone = changes.filter((entry) => entry.status === 'success').at(-1);

  const shown = (sessions.data ?? []).filter((session) => statusOf(session.id) !== 'success');

  const closeSession = (session: DeviceSession) => {
    if (session.isCurrent || statusOf(session.id) === 'pending') return;
    regionRef.current?.focus();
    void client.cancelQueries({ queryKey: settingsQueryKeys.sessions, exact: true });
    close.mutate({ session, viewerId });
  };

  // Only a close that succeeded is reported as done.
  let status = STAYING_TEXT;
  if (closing.length > 0)
    status = `${closing.map((entry) => entry.change?.session.displayName ?? '').join(', ')}${CLOSING_SUFFIX}`;
  else if (lastDone?.change !== undefined)
    status = `${lastDone.change.session.displayName}${SESSION_CLOSED_SUFFIX}`;

  return (
    <SettingsCard
      title="Kirgan qurilmalar"
      hint="Telefonda qo'shilgan kompyuterlar ham shu yerda ko'rinadi. Begona qurilmani shu yerdan chiqaring."
    >
      <div
        ref={regionRef}
        className="account-sessions"
        role="region"
        aria-label="Qurilmalar ro'yxati"
        tabIndex={-1}
      >
        <p className="account-settings-status" role="status">
          {status}
        </p>
        {sessions.isPending && <p className="account-settings-status">Qurilmalar yuklanmoqda…</p>}
        {sessions.isError && (
          <p className="account-settings-status" role="alert">
            {sessions.data !== undefined
              ? "Qurilmalar ro'yxatini yangilab bo'lmadi. Yopilgan sessiyalar hisobga olindi."
              : "Qurilmalarni yuklab bo'lmadi."}{' '}
            <Button
              variant="ghost"
              onClick={() => {
                regionRef.current?.focus();
                void sessions.refetch();
              }}
            >
              Qayta yuklash
            </Button>
          </p>
        )}
        {sessions.isSuccess && shown.length === 0 && (
          <p className="account-settings-status">Faol qurilmalar topilmadi.</p>
        )}
        {shown.length > 0 && (
          <ul className="account-session-list">
            {shown.map((session) => {
              const state = statusOf(session.id);
              const running = state === 'pending';
              const failed = state === 'error';
              return (
                <li key={session.id} className="account-session-row">
                  {isDesktopSession(session) ? (
                    <Laptop aria-hidden="true" className="account-session-mark" />
                  ) : (
                    <Smartphone aria-hidden="true" className="account-session-mark" />
                  )}
                  <span className="account-session-copy">
                    <strong>
                      {session.displayName}
                      {session.isCurrent && (
                        <span className="account-session-current"> Joriy qurilma</span>
                      )}
                    </strong>
                    <span>{`Oxirgi faollik: ${lastActivity(session)}`}</span>
                    {failed && (
                      <span className="account-session-error">{SESSION_CLOSE_FAILED_TEXT}</span>
                    )}
                  </span>
                  {!session.isCurrent && (
                    <Button
                      variant="secondary"
                      disabled={running}
                      aria-label={`${session.displayName}: ${failed ? 'qayta urinish' : 'sessiyani yopish'}`}
                      onClick={() => {
                        closeSession(session);
                      }}
                    >
                      {running ? 'Yopilmoqda…' : failed ? 'Qayta urinish' : 'Sessiyani yopish'}
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </SettingsCard>
  );
}
