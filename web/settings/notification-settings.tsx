import { useMutation, useMutationState, useQuery, useQueryClient } from '@tanstack/react-query';
import { useId, useRef, useState, type KeyboardEvent } from 'react';
import { toast } from 'sonner';
import {
  assertSettingsViewer,
  isSignedInViewer,
  notificationPreferencesScope,
  SETTINGS_MUTATION_KEPT_MS,
  settingsMutationKeys,
  settingsQueryKeys,
} from '../service/account-settings';
import { getNotificationPreferences, updateNotificationPreferences } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { NotificationPreferences } from '../service/types';
import { Button, joinClassNames } from '../kit';
import { SettingRow, SettingsCard } from './settings-blocks';
import { RETRY_TEXT, settingsErrorText } from './settings-error-text';
import {
  commitTimeDraft,
  failedPreferenceValues,
  notificationStatus,
  shownPreferences,
  type PreferencePatch,
  type PreferenceValue,
  type TimeDraft,
  type TimeField,
} from './settings-status';

export const ACTIVITY_SWITCHES: readonly (readonly [field: string, label: string])[] = [
  ['message', 'Xabarlar'],
  ['mention', 'Eslatmalar'],
  ['follow', 'Yangi obunachilar'],
  ['post_like', 'Postga layklar'],
  ['post_comment', 'Postga izohlar'],
  ['comment_reply', 'Izohga javoblar'],
  ['listing_interest', "E'longa qiziqish"],
  ['listing_sold', "Sotilgan e'lonlar"],
  ['business_claim', 'Biznes xabarlari'],
];

export const NOTIFICATION_STATUS_TEXTS = {
  'time-invalid': "Vaqtni to'liq kiriting: soat va daqiqa.",
  saving: 'Saqlanmoqda…',
  failed: "Saqlanmadi. O'zgarishni qayta yuboring.",
  'time-unsaved': 'Vaqt hali saqlanmagan. Enter bosing yoki maydondan chiqing.',
  saved: "O'zgarishlar saqlandi",
  idle: "O'zgarishlar avtomatik saqlanadi",
} as const;

interface NotificationChange {
  readonly patch: PreferencePatch;
  readonly viewerId: string;
  /** The revisions of the time drafts this change sends. */
  readonly revisions: Partial<Readonly<Record<TimeField, number>>>;
}

const TIME_FIELDS: readonly (readonly [field: TimeField, label: string])[] = [
  ['silentHoursStart', 'Boshlanishi'],
  ['silentHoursEnd', 'Tugashi'],
];

function withoutEqual(
  local: Record<string, PreferenceValue>,
  other: PreferencePatch,
): Record<string, PreferenceValue> {
  const next: Record<string, PreferenceValue> = {};
  for (const [field, value] of Object.entries(local))
    if (other[field] !== value) next[field] = value;
  return next;
}

function PreferencesForm({
  viewerId,
  loaded,
}: {
  readonly viewerId: string;
  readonly loaded: NotificationPreferences;
}) {
  const client = useQueryClient();
  const [local, setLocal] = useState<Record<string, PreferenceValue>>({});
  const [drafts, setDrafts] = useState<Partial<Record<TimeField, TimeDraft>>>({});
  const [invalid, setInvalid] = useState<Partial<Record<TimeField, boolean>>>({});
  const revision = useRef(0);
  const statusRef = useRef<HTMLParagraphElement>(null);
  const statusId = useId();
  const mutationKey = settingsMutationKeys.notificationsSave(viewerId);

  const mutation = useMutation({
    mutationKey,
    scope: notificationPreferencesScope(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: async (change: NotificationChange) => {
      assertSettingsViewer(change.viewerId, 'settings');
      return updateNotificationPreferences(change.patch);
    },
    onSuccess: async (answer, change) => {
      if (!isSignedInViewer(change.viewerId)) return;
      await client.cancelQueries({ queryKey: settingsQueryKeys.notifications, exact: true });
      if (!isSignedInViewer(change.viewerId)) return;
      client.setQueryData(settingsQueryKeys.notifications, answer);
      setDrafts((current) => {
        const next: Partial<Record<TimeField, TimeDraft>> = {};
        for (const [field, draft] of Object.entries(current) as [TimeField, TimeDraft][]) {
          const sentHere = change.revisions[field] === draft.revision;
          if (!sentHere || answer[field] !== draft.value) next[field] = draft;
        }
        return next;
      });
      setLocal((current) => withoutEqual(current, answer));
    },
    onError: (error, change) => {
      if (!isSignedInViewer(change.viewerId)) return;
      setLocal((current) => withoutEqual(current, change.patch));
      toast.error(settingsErrorText(error));
    },
  });

  const changes = useMutationState({
    filters: { mutationKey },
    select: (entry) => ({
      status: entry.state.status,
      submittedAt: entry.state.submittedAt,
      change: entry.state.variables as NotificationChange | undefined,
    }),
  })
    .filter((entry) => entry.change !== undefined && entry.status !== 'idle')
    .sort((a, b) => a.submittedAt - b.submittedAt);
  const runningPatches = changes
    .filter((entry) => entry.status === 'pending')
    .map((entry) => entry.change?.patch ?? {});
  const failed = failedPreferenceValues(
    changes.map((entry) => ({
      patch: entry.change?.patch ?? {},
      failed: entry.status === 'error',
    })),
  );
  const shown = shownPreferences(loaded, runningPatches, local);
  const silentOn = shown.silentHoursEnabled;

  const send = (patch: PreferencePatch) => {
    const revisions: Partial<Record<TimeField, number>> = {};
    for (const [field] of TIME_FIELDS) {
      const draft = drafts[field];
      if (draft !== undefined && field in patch && patch[field] === draft.value)
        revisions[field] = draft.revision;
    }
    setLocal((current) => ({ ...current, ...patch }));
    mutation.mutate({ patch, viewerId, revisions });
  };

  const commit = (field: TimeField) => {
    const outcome = commitTimeDraft(drafts[field], shown[field]);
    if (outcome.kind === 'invalid') setInvalid((current) => ({ ...current, [field]: true }));
    if (outcome.kind === 'send') send({ [field]: outcome.value });
  };

  const failedFields = Object.keys(failed);
  const status = notificationStatus({
    silentHoursOn: silentOn,
    timeInvalid: TIME_FIELDS.some(([field]) => invalid[field] === true),
    running: runningPatches.length > 0,
    failed: failedFields.length > 0,
    draftUnsaved: TIME_FIELDS.some(([field]) => {
      const draft = drafts[field];
      return draft !== undefined && draft.value !== shown[field];
    }),
    saved: changes.some((entry) => entry.status === 'success'),
  });
  const alert = status === 'time-invalid' || status === 'failed';

  const checkbox = (field: string, label: string, extra?: object) => (
    <input
      type="checkbox"
      aria-label={label}
      checked={shown[field] === true}
      onChange={(event) => {
        send({ [field]: event.currentTarget.checked });
      }}
      {...extra}
    />
  );

  const disclosureId = useId();
  return (
    <>
      <p
        id={statusId}
        ref={statusRef}
        className="notification-save-status"
        data-testid="notification-save-feedback"
        role={alert ? 'alert' : 'status'}
        tabIndex={-1}
      >
        {NOTIFICATION_STATUS_TEXTS[status]}
        {status === 'failed' && (
          <>
            {' '}
            <Button
              variant="ghost"
              onClick={() => {
                statusRef.current?.focus();
                send(failed);
              }}
            >
              {RETRY_TEXT}
            </Button>
          </>
        )}
      </p>
      <SettingsCard
        title="Telefon push xabarlari"
        hint="O'chirilsa, telefon jim turadi. Ilova ichidagi bildirishnomalar saqlanadi."
      >
        <SettingRow title="Push bildirishnomalar">
          {checkbox('pushEnabled', 'Push bildirishnomalar')}
        </SettingRow>
      </SettingsCard>
      <SettingsCard
        title="Tinch soatlar"
        hint="Toshkent vaqti. Vaqt maydondan chiqqaningizda yoki Enter bosilganda saqlanadi."
      >
        <SettingRow title="Tinch soatlarni yoqish">
          {checkbox('silentHoursEnabled', 'Tinch soatlar', {
            'aria-expanded': silentOn,
            'aria-controls': disclosureId,
          })}
        </SettingRow>
        <div
          id={disclosureId}
          className={joinClassNames(
            'settings-disclosure',
            'notification-time-disclosure',
            silentOn && 'open',
          )}
          hidden={!silentOn}
          inert={!silentOn}
        >
          {TIME_FIELDS.map(([field, label]) => {
            const draft = drafts[field];
            const failedValue = failed[field];
            const value =
              draft?.value ?? (typeof failedValue === 'string' ? failedValue : shown[field]);
            const flagged = invalid[field] === true;
            return (
              <label key={field} className="account-time-row">
                <span>{label}</span>
                <input
                  type="time"
                  className="account-input"
                  required
                  value={value}
                  aria-invalid={flagged}
                  aria-describedby={flagged ? statusId : undefined}
                  onChange={(event) => {
                    revision.current += 1;
                    const typed = event.currentTarget.value;
                    const next = revision.current;
                    setDrafts((current) => ({
                      ...current,
                      [field]: { value: typed, revision: next },
                    }));
                    setInvalid((current) => ({ ...current, [field]: false }));
                  }}
                  onBlur={() => {
                    commit(field);
                  }}
                  onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
                    if (event.key !== 'Enter') return;
                    event.preventDefault();
                    commit(field);
                  }}
                />
              </label>
            );
          })}
        </div>
      </SettingsCard>
      <SettingsCard
        title="Faoliyat turlari"
        hint="Muhim xavfsizlik xabarlarini o'chirib bo'lmaydi."
      >
        {ACTIVITY_SWITCHES.map(([field, label]) => (
          <SettingRow key={field} title={label}>
            {checkbox(field, label)}
          </SettingRow>
        ))}
      </SettingsCard>
    </>
  );
}

/** The section "Bildirishnomalar": push, quiet hours and a switch per kind of activity. */
export function NotificationSettings() {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const regionRef = useRef<HTMLDivElement>(null);
  const preferences = useQuery({
    queryKey: settingsQueryKeys.notifications,
    queryFn: ({ signal }) => getNotificationPreferences(signal),
  });

  return (
    <div
      ref={regionRef}
      className="account-settings-section notification-settings"
      role="region"
      aria-label="Bildirishnoma sozlamalari"
      tabIndex={-1}
    >
      {preferences.isPending && (
        <p className="account-settings-status">Bildirishnomalar yuklanmoqda…</p>
      )}
      {preferences.isError && preferences.data === undefined && (
        <p className="account-settings-status" role="alert">
          {settingsErrorText(preferences.error)}{' '}
          <Button
            variant="ghost"
            onClick={() => {
              regionRef.current?.focus();
              void preferences.refetch();
            }}
          >
            {RETRY_TEXT}
          </Button>
        </p>
      )}
      {preferences.isError && preferences.data !== undefined && (
        <p className="account-settings-status" role="alert">
          Sozlamalar yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.{' '}
          <Button
            variant="ghost"
            onClick={() => {
              void preferences.refetch();
            }}
          >
            Yangilash
          </Button>
        </p>
      )}
      {preferences.data !== undefined && (
        <PreferencesForm viewerId={viewerId} loaded={preferences.data} />
      )}
    </div>
  );
}
