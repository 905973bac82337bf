import { useMutationState, useQuery } from '@tanstack/react-query';
import { useId, useRef, useState, type ChangeEvent, type SubmitEvent } from 'react';
import { settingsMutationKeys, settingsQueryKeys } from '../service/account-settings';
import { getAccountProfile } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import { Avatar } from '../kit/avatars';
import { Button } from '../kit';
import { ProfileLinksCard } from './profile-links-card';
import {
  BIO_MAX_LENGTH,
  DISPLAY_NAME_MAX_LENGTH,
  DISPLAY_NAME_PATTERN,
  profileChange,
  profileFields,
  USERNAME_PATTERN,
  usernameRequired,
  type ProfileFields,
} from './profile-form';
import {
  useProfileChangeRunning,
  useProfilePicture,
  useProfileSave,
  type PictureVariables,
} from './profile-changes';
import { SettingRow, SettingsCard } from './settings-blocks';
import { RETRY_TEXT, settingsErrorText } from './settings-error-text';

export const LOADING_TEXT = 'Yuklanmoqda…';
export const USERNAME_HINT = '6–30 belgi, kichik lotin harfi bilan boshlanadi';
const NO_PHONE_TEXT = '—';

function PictureCard({
  viewerId,
  avatarUrl,
  name,
}: {
  readonly viewerId: string;
  readonly avatarUrl: string | null;
  readonly name: string | null;
}) {
  const picture = useProfilePicture(viewerId);
  const running = useProfileChangeRunning(viewerId);
  const uploading = useMutationState({
    filters: { mutationKey: settingsMutationKeys.profilePicture(viewerId), status: 'pending' },
    select: (mutation) => (mutation.state.variables as PictureVariables | undefined)?.file != null,
  }).some(Boolean);

  const choose = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.currentTarget.files?.[0];
    // Cleared, so choosing the same file again is a change too.
    event.currentTarget.value = '';
    if (file === undefined || running) return;
    picture.mutate({ viewerId, file });
  };

  return (
    <SettingsCard title="Profil rasmi" hint="Boshqalar sizni shu rasm orqali taniydi.">
      <div className="account-avatar-editor">
        <Avatar src={avatarUrl} name={name} size="lg" />
        <label className="button button-secondary account-avatar-chooser" aria-disabled={running}>
          {uploading ? LOADING_TEXT : 'Rasmni almashtirish'}
          <input
            type="file"
            accept="image/*"
            className="account-avatar-input"
            disabled={running}
            onChange={choose}
          />
        </label>
        {avatarUrl !== null && (
          <Button
            variant="ghost"
            disabled={running}
            onClick={() => {
              picture.mutate({ viewerId, file: null });
            }}
          >
            Olib tashlash
          </Button>
        )}
      </div>
    </SettingsCard>
  );
}

interface ProfileFormProps {
  readonly viewerId: string;
  readonly loaded: ProfileFields;
  readonly usernameIsRequired: boolean;
}

function ProfileForm({ viewerId, loaded, usernameIsRequired }: ProfileFormProps) {
  const save = useProfileSave(viewerId);
  const running = useProfileChangeRunning(viewerId);
  const [edited, setEdited] = useState<ProfileFields | null>(null);
  // Raised by every keystroke: a finished save clears the form only if nothing was typed since.
  const editCount = useRef(0);
  const fields = edited ?? loaded;
  const ids = { name: useId(), username: useId(), hint: useId(), bio: useId() };

  const edit =
    (name: keyof ProfileFields) => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
      editCount.current += 1;
      const value = event.currentTarget.value;
      setEdited((current) => ({ ...(current ?? loaded), [name]: value }));
    };

  const submit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (running || edited === null) return;
    const sent = editCount.current;
    save
      .mutateAsync({ viewerId, change: profileChange(edited), editCount: sent })
      .then(() => {
        if (editCount.current === sent) setEdited(null);
      })
      .catch(() => undefined);
  };

  return (
    <form className="account-profile-form" onSubmit={submit}>
      <div className="account-field">
        <label className="account-field-label" htmlFor={ids.name}>
          Ko'rinadigan ism
        </label>
        <input
          id={ids.name}
          className="account-input"
          value={fields.displayName}
          required
          minLength={1}
          maxLength={DISPLAY_NAME_MAX_LENGTH}
          pattern={DISPLAY_NAME_PATTERN}
          autoComplete="name"
          onChange={edit('displayName')}
        />
      </div>
      <div className="account-field">
        <label className="account-field-label" htmlFor={ids.username}>
          Username
        </label>
        <input
          id={ids.username}
          className="account-input"
          value={fields.username}
          required={usernameIsRequired}
          pattern={USERNAME_PATTERN}
          autoComplete="username"
          spellCheck={false}
          aria-describedby={ids.hint}
          onChange={edit('username')}
        />
        <span id={ids.hint} className="account-field-hint">
          {USERNAME_HINT}
        </span>
      </div>
      <div className="account-field">
        <label className="account-field-label" htmlFor={ids.bio}>
          Bio
        </label>
        <textarea
          id={ids.bio}
          className="account-input"
          rows={3}
          maxLength={BIO_MAX_LENGTH}
          value={fields.bio}
          onChange={edit('bio')}
        />
      </div>
      <div className="account-form-footer">
        <span className="account-form-count">{`${fields.bio.length}/${BIO_MAX_LENGTH}`}</span>
        <Button type="submit" disabled={edited === null || running}>
          Saqlash
        </Button>
      </div>
    </form>
  );
}

/** The section "Profil va hisob": picture, name, username, bio, phone and profile links. */
export function ProfileSettings() {
  const viewer = useSessionStore((state) => state.viewer);
  const profile = useQuery({
    queryKey: settingsQueryKeys.profile,
    queryFn: ({ signal }) => getAccountProfile(signal),
  });
  const viewerId = viewer?.id ?? '';
  const account = profile.data ?? viewer;
  const phone = account?.phone ?? '';

  return (
    <div className="account-settings-section">
      <PictureCard
        viewerId={viewerId}
        avatarUrl={account?.avatarUrl ?? null}
        name={account?.displayName ?? null}
      />
      <SettingsCard
        title="Profil ma'lumotlari"
        hint="Ism, username va bio mobil ilovangiz bilan birga yangilanadi."
      >
        {profile.isPending ? (
          <p className="account-settings-status">{LOADING_TEXT}</p>
        ) : profile.isError ? (
          <p className="account-settings-status" role="alert">
            {settingsErrorText(profile.error)}{' '}
            <Button variant="ghost" onClick={() => void profile.refetch()}>
              {RETRY_TEXT}
            </Button>
          </p>
        ) : (
          <ProfileForm
            viewerId={viewerId}
            loaded={profileFields(profile.data)}
            usernameIsRequired={usernameRequired(profile.data)}
          />
        )}
      </SettingsCard>
      <SettingsCard title="Hisob" hint="Bu ma'lumotlar hisobingizni aniqlashga yordam beradi.">
        <SettingRow title="Telefon raqami">
          <span>{phone === '' ? NO_PHONE_TEXT : phone}</span>
        </SettingRow>
      </SettingsCard>
      <ProfileLinksCard
        userId={profile.data?.id}
        userIdFailed={profile.isError}
        onRetryUserId={() => void profile.refetch()}
      />
    </div>
  );
}
