// The settings section of a business: profile, weekly hours and the cover.
import { BusinessCoverCard } from './business-cover-card';
import { Loader2 } from 'lucide-react';
import { useId, useRef, useState, type SubmitEvent } from 'react';
import { useSessionStore } from '../../service/session-store';
import { BUSINESS_PROFILE_LIMITS, type ManagedBusiness } from '../../service/types';
import { Button } from '../../kit';
import {
  useBusinessSettingsDraft,
  type BusinessSettingsDraft,
  type SettingsKind,
} from './settings-draft';
import {
  checkHours,
  checkProfile,
  hourNote,
  minutesFromTimeInput,
  timeInputValue,
  toggledDay,
  WEEKDAY_NAMES,
  type FieldMessages,
} from './settings-model';

export const SETTINGS_TEXTS = {
  eyebrow: 'PROFIL VA SIYOSAT',
  title: 'Biznes sozlamalari',
  description: "Mijoz ko'radigan profil va jamoa ishlaydigan qoidalarni boshqaring.",
  readOnly: 'Sozlamalarni faqat biznes egasi yoki administrator tahrirlashi mumkin.',
  saving: 'Saqlanmoqda…',
  failed: "Saqlanmadi. Qayta urinib ko'ring.",
  savedThenEdited: "Oldingi tahrir saqlandi. Yangi o'zgarishlar saqlanmagan.",
  unsaved: "Saqlanmagan o'zgarishlar",
  allSaved: "Barcha o'zgarishlar saqlandi",
  keptHere: "O'zgarishlar shu yerda saqlanadi",
} as const;

/** The status line of a settings form, in its order of tests. */
export function settingsStatus(
  pending: boolean,
  failed: boolean,
  succeeded: boolean,
  dirty: boolean,
): string {
  if (pending) return SETTINGS_TEXTS.saving;
  if (failed) return SETTINGS_TEXTS.failed;
  if (dirty) return succeeded ? SETTINGS_TEXTS.savedThenEdited : SETTINGS_TEXTS.unsaved;
  return succeeded ? SETTINGS_TEXTS.allSaved : SETTINGS_TEXTS.keptHere;
}

type SettingsControls = Omit<BusinessSettingsDraft, 'focus'>;

function SaveRow({
  settings,
  kind,
  label,
}: {
  readonly settings: SettingsControls;
  readonly kind: SettingsKind;
  readonly label: string;
}) {
  const outcome = settings.state(kind);
  const pending = outcome?.status === 'pending';
  const failed = outcome?.status === 'error';
  const dirty = settings.dirty(kind);
  const status = settingsStatus(pending, failed, outcome?.status === 'success', dirty);
  return (
    <div className="settings-save-row">
      <p role={failed ? 'alert' : 'status'} className="settings-save-status">
        {status}
      </p>
      <Button
        type="submit"
        data-operation-action="save"
        disabled={!settings.canEdit || pending || (!dirty && !failed)}
      >
        {pending ? <Loader2 className="spin" aria-hidden="true" size={16} /> : null}
        {label}
      </Button>
    </div>
  );
}

function FieldMessage({ id, message }: { readonly id: string; readonly message?: string }) {
  if (message === undefined) return null;
  return (
    <span id={id} className="field-message">
      {message}
    </span>
  );
}

function ProfileFormCard({ settings }: { readonly settings: SettingsControls }) {
  const [messages, setMessages] = useState<FieldMessages>({});
  const formRef = useRef<HTMLFormElement>(null);
  const ids = useId();
  const profile = settings.draft.profile;
  const disabled = !settings.canEdit;
  const messageId = (field: string) => `${ids}-${field}-message`;
  const described = (field: string) =>
    messages[field] === undefined
      ? {}
      : { 'aria-invalid': true, 'aria-describedby': messageId(field) };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const checked = checkProfile(profile);
    if (!checked.ok) {
      setMessages(checked.messages);
      formRef.current?.querySelector<HTMLElement>(`[name="${checked.first}"]`)?.focus();
      return;
    }
    setMessages({});
    settings.submit({ kind: 'profile', value: checked.value });
  };

  return (
    <form
      ref={formRef}
      className="settings-card"
      data-operation-id="profile"
      tabIndex={-1}
      noValidate
      aria-labelledby={`${ids}-title`}
      onSubmit={onSubmit}
    >
      <header>
        <h3 id={`${ids}-title`}>Asosiy profil</h3>
        <p>Tavlo katalogi va qidiruvda ko'rinadi.</p>
      </header>
      <fieldset disabled={disabled} className="settings-fields">
        <label>
          Biznes nomi
          <input
            name="name"
            value={profile.name}
            maxLength={BUSINESS_PROFILE_LIMITS.name}
            onChange={(event) => {
              settings.setProfile({ name: event.target.value });
            }}
            {...described('name')}
          />
          <FieldMessage id={messageId('name')} message={messages.name} />
        </label>
        <label>
          Tavsif
          <textarea
            name="description"
            rows={4}
            value={profile.description}
            maxLength={BUSINESS_PROFILE_LIMITS.description}
            onChange={(event) => {
              settings.setProfile({ description: event.target.value });
            }}
          />
          <FieldMessage id={messageId('description')} message={messages.description} />
        </label>
        <label>
          Manzil
          <input
            name="address"
            value={profile.address}
            maxLength={BUSINESS_PROFILE_LIMITS.address}
            onChange={(event) => {
              settings.setProfile({ address: event.target.value });
            }}
          />
          <FieldMessage id={messageId('address')} message={messages.address} />
        </label>
        <label>
          Telefon
          <input
            name="phone"
            type="tel"
            value={profile.phone}
            onChange={(event) => {
              settings.setProfile({ phone: event.target.value });
            }}
            {...described('phone')}
          />
          <FieldMessage id={messageId('phone')} message={messages.phone} />
        </label>
        <label>
          Veb-sayt
          <input
            name="website"
            type="url"
            placeholder="https://"
            value={profile.website}
            onChange={(event) => {
              settings.setProfile({ website: event.target.value });
            }}
            {...described('website')}
          />
          <FieldMessage id={messageId('website')} message={messages.website} />
        </label>
        <label className="settings-check">
          <input
            name="aiCallsEnabled"
            type="checkbox"
            checked={profile.aiCallsEnabled}
            aria-describedby={`${ids}-ai-note`}
            onChange={(event) => {
              settings.setProfile({ aiCallsEnabled: event.target.checked });
            }}
          />
          Tavlo AI qo'ng'iroqlari
          <small id={`${ids}-ai-note`}>
            Mijoz savollariga AI yordamchisi javob berishi mumkin.
          </small>
        </label>
      </fieldset>
      <SaveRow settings={settings} kind="profile" label="Profilni saqlash" />
    </form>
  );
}

function HoursFormCard({ settings }: { readonly settings: SettingsControls }) {
  const [messages, setMessages] = useState<FieldMessages>({});
  const formRef = useRef<HTMLFormElement>(null);
  const ids = useId();
  const disabled = !settings.canEdit;

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const checked = checkHours(settings.draft.hours);
    if (!checked.ok) {
      setMessages(checked.messages);
      formRef.current?.querySelector<HTMLElement>(`[name="${checked.first}"]`)?.focus();
      return;
    }
    setMessages({});
    settings.submit({ kind: 'hours', value: checked.value });
  };

  return (
    <form
      ref={formRef}
      className="settings-card"
      data-operation-id="hours"
      tabIndex={-1}
      noValidate
      aria-labelledby={`${ids}-title`}
      onSubmit={onSubmit}
    >
      <header>
        <h3 id={`${ids}-title`}>Ish vaqti</h3>
        <p>Haftalik jadval mijozlarga ochiq holatni aniq ko'rsatadi.</p>
      </header>
      <fieldset disabled={disabled} className="settings-hours">
        {settings.draft.hours.map((row, index) => {
          const day = WEEKDAY_NAMES[row.dayOfWeek] ?? '';
          const note = hourNote(row);
          const opensField = `${String(index)}.opensAtMinutes`;
          const closesField = `${String(index)}.closesAtMinutes`;
          const opensMessage = messages[opensField];
          const closesMessage = messages[closesField];
          return (
            <div key={row.dayOfWeek} className="settings-hour-row">
              <span className="settings-hour-day">{day}</span>
              <button
                type="button"
                role="switch"
                aria-checked={!row.isClosed}
                aria-label={`${day} ochiqligi`}
                className="compact-toggle"
                onClick={() => {
                  settings.setHour(row.dayOfWeek, toggledDay(row));
                }}
              >
                {row.isClosed ? 'Yopiq' : 'Ochiq'}
              </button>
              <label>
                Ochilish
                <input
                  type="time"
                  name={opensField}
                  aria-label={`${day} ochilish vaqti`}
                  disabled={row.isClosed}
                  value={timeInputValue(row.opensAtMinutes)}
                  aria-invalid={opensMessage === undefined ? undefined : true}
                  onChange={(event) => {
                    settings.setHour(row.dayOfWeek, {
                      opensAtMinutes: minutesFromTimeInput(event.target.value),
                    });
                  }}
                />
                <FieldMessage id={`${ids}-${opensField}`} message={opensMessage} />
              </label>
              <label>
                Yopilish
                <input
                  type="time"
                  name={closesField}
                  aria-label={`${day} yopilish vaqti`}
                  disabled={row.isClosed}
                  value={timeInputValue(row.closesAtMinutes)}
                  aria-invalid={closesMessage === undefined ? undefined : true}
                  onChange={(event) => {
                    settings.setHour(row.dayOfWeek, {
                      closesAtMinutes: minutesFromTimeInput(event.target.value),
                    });
                  }}
                />
                <FieldMessage id={`${ids}-${closesField}`} message={closesMessage} />
              </label>
              <span className="settings-hour-note">{note}</span>
            </div>
          );
        })}
      </fieldset>
      <SaveRow settings={settings} kind="hours" label="Jadvalni saqlash" />
    </form>
  );
}

function SettingsForms({ business }: { readonly business: ManagedBusiness }) {
  const { focus, ...settings } = useBusinessSettingsDraft(business);
  const { regionRef } = focus;
  return (
    <section
      ref={regionRef}
      tabIndex={-1}
      className="business-settings"
      aria-labelledby="business-settings-title"
    >
      <header className="business-section-heading">
        <span className="business-eyebrow">{SETTINGS_TEXTS.eyebrow}</span>
        <h2 id="business-settings-title">{SETTINGS_TEXTS.title}</h2>
        <p>{SETTINGS_TEXTS.description}</p>
      </header>
      {settings.canEdit ? null : <p className="settings-read-only">{SETTINGS_TEXTS.readOnly}</p>}
      <ProfileFormCard settings={settings} />
      <HoursFormCard settings={settings} />
      <BusinessCoverCard business={business} />
    </section>
  );
}

/** The settings section of a business: profile, weekly hours and the cover. */
export function BusinessSettings({ business }: { readonly business: ManagedBusiness }) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  return <SettingsForms key={`${viewerId}:${business.id}`} business={business} />;
}
