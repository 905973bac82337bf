import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import {
  accountSettingsScope,
  assertSettingsViewer,
  SETTINGS_MUTATION_KEPT_MS,
  settingsMutationKeys,
  settingsQueryKeys,
  writeForViewer,
} from '../service/account-settings';
import { getAccountProfile, updateAccountProfile } from '../service/endpoints';
import { sessionStore, useSessionStore } from '../service/session-store';
import type { AccountProfile } from '../service/types';
import { setColorMode, useColorMode, type ColorMode } from '../kit/color-mode-store';
import { Button } from '../kit';
import { setDensity, useWorkspaceStore } from '../kit/workspace-store';
import { SettingRow, SettingsCard } from './settings-blocks';
import { settingsErrorText } from './settings-error-text';

export const LANGUAGE_SAVED_TEXT = 'Hisob tili saqlandi';

const COLOR_MODES: readonly (readonly [ColorMode, string])[] = [
  ['system', 'Tizimga mos'],
  ['light', 'Kunduzgi'],
  ['dark', 'Tungi'],
];

type Locale = AccountProfile['locale'];

const LANGUAGES: readonly (readonly [Locale, string])[] = [
  ['UZ', "O'zbekcha"],
  ['RU', 'Русский'],
  ['EN', 'English'],
];

interface LanguageChange {
  readonly locale: Locale;
  readonly viewerId: string;
}

/** The section "Ilova ko'rinishi": this computer's colours and density, the account's language. */
export function AppearanceSettings() {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const client = useQueryClient();
  const colorMode = useColorMode();
  const density = useWorkspaceStore((state) => state.density);
  const profile = useQuery({
    queryKey: settingsQueryKeys.profile,
    queryFn: ({ signal }) => getAccountProfile(signal),
  });
  const language = useMutation({
    // The language is a change of the profile, in the account's scope like the others, but under
    // its own key: the profile form must not read it as a save of its own fields.
    mutationKey: settingsMutationKeys.languageSave(viewerId),
    scope: accountSettingsScope(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: async ({ locale, viewerId: owner }: LanguageChange) => {
      assertSettingsViewer(owner, 'settings');
      return updateAccountProfile({ locale });
    },
    onSuccess: async (answer, { viewerId: owner }) => {
      if (!(await writeForViewer(client, owner, settingsQueryKeys.profile, answer))) return;
      sessionStore.getState().setViewer(answer);
      toast.success(LANGUAGE_SAVED_TEXT);
    },
    onError: (error) => {
      toast.error(settingsErrorText(error));
    },
  });

  return (
    <div className="account-settings-section">
      <SettingsCard title="Rang rejimi" hint="Tizim ko'rinishiga moslang yoki o'zingiz tanlang.">
        <div className="account-choice-grid" role="group" aria-label="Rang rejimi">
          {COLOR_MODES.map(([mode, label]) => (
            <Button
              key={mode}
              variant={mode === colorMode ? 'primary' : 'secondary'}
              aria-pressed={mode === colorMode}
              onClick={() => {
                setColorMode(mode);
              }}
            >
              {label}
            </Button>
          ))}
        </div>
      </SettingsCard>
      <SettingsCard title="Ko'rinish zichligi">
        <SettingRow
          title="Ixcham ko'rinish"
          description="Chat va yon panelda ko'proq ma'lumot ko'rinadi."
        >
          <input
            type="checkbox"
            aria-label="Ixcham ko'rinish"
            checked={density === 'compact'}
            onChange={(event) => {
              setDensity(event.currentTarget.checked ? 'compact' : 'comfortable');
            }}
          />
        </SettingRow>
      </SettingsCard>
      <SettingsCard title="Til" hint="Hisob va bildirishnomalar tilini o'zgartiradi.">
        <SettingRow title="Hisob tili">
          <select
            className="account-input"
            aria-label="Hisob tili"
            value={language.isPending ? language.variables.locale : (profile.data?.locale ?? 'UZ')}
            disabled={profile.data === undefined || language.isPending}
            onChange={(event) => {
              language.mutate({ locale: event.currentTarget.value as Locale, viewerId });
            }}
          >
            {LANGUAGES.map(([locale, label]) => (
              <option key={locale} value={locale}>
                {label}
              </option>
            ))}
          </select>
        </SettingRow>
        <p className="account-settings-note">Desktop interfeysi hozircha o'zbek tilida.</p>
      </SettingsCard>
    </div>
  );
}
