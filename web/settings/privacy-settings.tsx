import { useIsFetching, useQuery } from '@tanstack/react-query';
import { useRef, type ChangeEvent } from 'react';
import { settingsQueryKeys } from '../service/account-settings';
import { getAccountProfile, getCallPrivacy, getPresencePrivacy } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import { Button } from '../kit';
import { AUDIENCE_RETRY_ATTRIBUTE, AUDIENCE_TITLES, AudienceEditor } from './audience-editor';
import { BlockedUsersList, UNBLOCK_RETRY_ATTRIBUTE } from './blocked-users-list';
import {
  useAudienceFailed,
  useAudienceRunning,
  usePrivacyChoices,
  useUnblockFacts,
  type PrivacyField,
} from './privacy-changes';
import { SettingRow, SettingsCard } from './settings-blocks';
import { privacyStatus } from './settings-status';

export const PRIVACY_SAVED_TEXT = "O'zgarishlar saqlandi";
export const PRIVACY_IDLE_TEXT = "O'zgarishlar avtomatik saqlanadi";
const WAITING_OPTION = "Ma'lumot kutilmoqda";
const LAST_SEEN_ID = 'privacy-last-seen';
const CALLS_ID = 'privacy-calls';
const SELECTED = 'SELECTED';

type Options = readonly (readonly [value: string, text: string])[];

export const LAST_SEEN_OPTIONS: Options = [
  ['EVERYONE', 'Hamma'],
  ['CONTACTS', 'Kontaktlar'],
  [SELECTED, 'Tanlanganlar'],
];
export const CALL_OPTIONS: Options = [
  ['EVERYONE', 'Hamma'],
  ['FOLLOWING', "Men obuna bo'lganlar"],
  ['MUTUAL', "O'zaro obunachilar"],
  ['FOLLOWERS', 'Obunachilar'],
  ['NOBODY', 'Hech kim'],
  [SELECTED, 'Tanlanganlar'],
];
export const DISTANCE_OPTIONS: Options = [
  ['EXACT', 'Aniq'],
  ['APPROX_1KM', 'Taxminan 1 km'],
  ['APPROX_5KM', 'Taxminan 5 km'],
  ['APPROX_10KM', 'Taxminan 10 km'],
  ['SEALED', 'Yashirin'],
];

function ChoiceSelect({
  id,
  label,
  value,
  options,
  onChange,
}: {
  readonly id?: string;
  readonly label: string;
  readonly value: string | undefined;
  readonly options: Options;
  readonly onChange: (value: string) => void;
}) {
  return (
    <select
      id={id}
      className="account-input"
      aria-label={label}
      value={value ?? ''}
      disabled={value === undefined}
      onChange={(event: ChangeEvent<HTMLSelectElement>) => {
        onChange(event.currentTarget.value);
      }}
    >
      {value === undefined && (
        <option value="" disabled>
          {WAITING_OPTION}
        </option>
      )}
      {options.map(([option, text]) => (
        <option key={option} value={option}>
          {text}
        </option>
      ))}
    </select>
  );
}

/** The section "Maxfiylik": who sees and calls the viewer, allow lists, blocked accounts, distance. */
export function PrivacySettings() {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const regionRef = useRef<HTMLDivElement>(null);
  const statusRef = useRef<HTMLParagraphElement>(null);
  const profile = useQuery({
    queryKey: settingsQueryKeys.profile,
    queryFn: ({ signal }) => getAccountProfile(signal),
  });
  const calls = useQuery({
    queryKey: settingsQueryKeys.calls,
    queryFn: ({ signal }) => getCallPrivacy(signal),
  });
  const lastSeen = useQuery({
    queryKey: settingsQueryKeys.lastSeen,
    queryFn: ({ signal }) => getPresencePrivacy(signal),
  });
  const choices = usePrivacyChoices(viewerId);
  const audienceRunning = useAudienceRunning(viewerId);
  const callsFailed = useAudienceFailed('calls', viewerId);
  const lastSeenFailed = useAudienceFailed('last-seen', viewerId);
  const unblocks = useUnblockFacts(viewerId);
  const loading =
    useIsFetching({ queryKey: settingsQueryKeys.profile, exact: true }) +
      useIsFetching({ queryKey: settingsQueryKeys.calls, exact: true }) +
      useIsFetching({ queryKey: settingsQueryKeys.lastSeen, exact: true }) >
    0;

  const shown = (field: PrivacyField, loaded: string | undefined) =>
    choices.values[field] ?? loaded;
  const visibility = shown('profileVisibility', profile.data?.profileVisibility);
  const distance = shown('distancePrecision', profile.data?.distancePrecision);
  const callChoice = shown('callPrivacy', calls.data?.callPrivacy);
  const lastSeenChoice = shown('lastSeenPrivacy', lastSeen.data?.lastSeenPrivacy);

  const status = privacyStatus({
    running: choices.pending || audienceRunning || unblocks.running,
    choiceFailed: choices.failed,
    audienceFailed:
      (callsFailed && callChoice === SELECTED) || (lastSeenFailed && lastSeenChoice === SELECTED),
    unblockFailed: unblocks.failed,
    loading,
    choiceSaved: choices.saved,
  });
  const focusInside = (selector: string) => {
    regionRef.current?.querySelector<HTMLElement>(selector)?.focus();
  };

  let line;
  switch (status) {
    case 'saving':
      line = 'Saqlanmoqda…';
      break;
    case 'choice-failed':
      line = (
        <>
          {`Saqlanmadi: ${choices.failureLabel}.`}{' '}
          <Button
            variant="ghost"
            onClick={() => {
              statusRef.current?.focus();
              choices.retry();
            }}
          >
            Qayta saqlash
          </Button>
        </>
      );
      break;
    case 'audience-failed':
      line = (
        <>
          Tanlangan hisoblar saqlanmadi.{' '}
          <Button
            variant="ghost"
            onClick={() => {
              focusInside(`.account-audience-editor.open [${AUDIENCE_RETRY_ATTRIBUTE}="true"]`);
            }}
          >
            Xatoni ko'rish
          </Button>
        </>
      );
      break;
    case 'unblock-failed':
      line = (
        <>
          Hisobni blokdan chiqarib bo'lmadi.{' '}
          <Button
            variant="ghost"
            onClick={() => {
              focusInside(`[${UNBLOCK_RETRY_ATTRIBUTE}="true"]`);
            }}
          >
            Xatoni ko'rish
          </Button>
        </>
      );
      break;
    case 'loading':
      line = 'Maxfiylik sozlamalari yuklanmoqda…';
      break;
    case 'saved':
      line = PRIVACY_SAVED_TEXT;
      break;
    case 'idle':
      line = PRIVACY_IDLE_TEXT;
      break;
  }
  const failure =
    status === 'choice-failed' || status === 'audience-failed' || status === 'unblock-failed';
  const loadFailed = profile.isError || calls.isError || lastSeen.isError;

  return (
    <div
      ref={regionRef}
      className="account-settings-section"
      role="region"
      aria-label="Maxfiylik sozlamalari"
      tabIndex={-1}
    >
      {loadFailed && (
        <p className="account-settings-status" role="alert">
          Maxfiylik ma'lumotlari to'liq yuklanmadi. Saqlangan tanlovlar saqlanadi.{' '}
          <Button
            variant="ghost"
            onClick={() => {
              regionRef.current?.focus();
              void profile.refetch();
              void calls.refetch();
              void lastSeen.refetch();
            }}
          >
            Qayta urinish
          </Button>
        </p>
      )}
      <p
        ref={statusRef}
        className="account-settings-status notification-save-status privacy-save-status"
        role={failure ? 'alert' : 'status'}
        tabIndex={-1}
      >
        {line}
      </p>
      <SettingsCard title="Ko'rinish" hint="Profil va postlaringizni kim ko'rishini boshqaring.">
        <SettingRow
          title="Yopiq hisob"
          description="Tasdiqlangan obunachilargina kontentingizni ko'radi."
        >
          <input
            type="checkbox"
            aria-label="Yopiq hisob"
            checked={visibility === 'PRIVATE'}
            disabled={profile.data === undefined}
            onChange={(event) => {
              choices.change(
                'profileVisibility',
                event.currentTarget.checked ? 'PRIVATE' : 'PUBLIC',
              );
            }}
          />
        </SettingRow>
        <SettingRow
          title="Oxirgi ko'rinish"
          description="Onlayn holatingiz va oxirgi faollik vaqtingizni kim ko'radi."
        >
          <ChoiceSelect
            id={LAST_SEEN_ID}
            label="Oxirgi ko'rinish"
            value={lastSeenChoice}
            options={LAST_SEEN_OPTIONS}
            onChange={(value) => {
              choices.change('lastSeenPrivacy', value);
            }}
          />
        </SettingRow>
        <SettingRow
          title="Kim qo'ng'iroq qila oladi"
          description="Sizga qo'ng'iroq qilish huquqini tanlang."
        >
          <ChoiceSelect
            id={CALLS_ID}
            label="Qo'ng'iroq maxfiyligi"
            value={callChoice}
            options={CALL_OPTIONS}
            onChange={(value) => {
              choices.change('callPrivacy', value);
            }}
          />
        </SettingRow>
        <AudienceEditor
          open={lastSeenChoice === SELECTED}
          sourceId={LAST_SEEN_ID}
          title={AUDIENCE_TITLES['last-seen']}
          users={lastSeen.data?.allowlist ?? []}
          kind="last-seen"
        />
        <AudienceEditor
          open={callChoice === SELECTED}
          sourceId={CALLS_ID}
          title={AUDIENCE_TITLES.calls}
          users={calls.data?.allowlist ?? []}
          kind="calls"
        />
      </SettingsCard>
      <SettingsCard
        title="Bloklangan hisoblar"
        hint="Bu hisoblar sizga yozolmaydi va qo'ng'iroq qila olmaydi."
      >
        <BlockedUsersList />
      </SettingsCard>
      <SettingsCard title="Joylashuv" hint="Masofa tanlovi mobil ilovada ham amal qiladi.">
        <SettingRow
          title="Masofa aniqligi"
          description="Boshqalarga sizgacha bo'lgan masofa qanchalik aniq ko'rinadi."
        >
          <ChoiceSelect
            label="Masofa aniqligi"
            value={profile.data === undefined ? undefined : distance}
            options={DISTANCE_OPTIONS}
            onChange={(value) => {
              choices.change('distancePrecision', value);
            }}
          />
        </SettingRow>
        <p className="account-settings-note">
          Joylashuvni ulashish va ilova qulfi telefonning o'zida boshqariladi.
        </p>
      </SettingsCard>
    </div>
  );
}
