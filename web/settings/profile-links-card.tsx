import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { toast } from 'sonner';
import {
  SETTINGS_MUTATION_KEPT_MS,
  settingsMutationKeys,
  settingsQueryKeys,
} from '../service/account-settings';
import { getProfileLinkOptions, getUserProfileLinks, setProfileLinks } from '../service/endpoints';
import { useSessionStore } from '../service/session-store';
import type { ProfileLinkChoice } from '../service/types';
import { Button } from '../kit';
import {
  kindWord,
  linkOptions,
  moveLink,
  sameLink,
  savedChoices,
  unchosenOptions,
} from './profile-links-model';
import { SettingsCard } from './settings-blocks';
import { RETRY_TEXT, settingsErrorText } from './settings-error-text';

export const LINKS_LOADING_TEXT = 'Havolalar yuklanmoqda…';
export const LINKS_FAILED_TEXT = "Havolalarni yuklab bo'lmadi.";
export const LINKS_SAVED_TEXT = 'Profil havolalari saqlandi';
export const NO_LINK_OPTIONS_TEXT =
  "Havola uchun o'zingizga tegishli biznes yoki ochiq kanal kerak.";
const UNNAMED_LINK_TEXT = 'Havola';

interface LinksSaveVariables {
  readonly userId: string;
  readonly items: readonly ProfileLinkChoice[];
  /** The list's edit counter when the save began; never sent. */
  readonly editCount: number;
}

// Saving the links runs outside the account's scope and checks no viewer: the links belong to
// the profile, which a sign-out empties from the cache together with this change's callbacks.
function useProfileLinksSave(viewerId: string) {
  const client = useQueryClient();
  return useMutation({
    mutationKey: settingsMutationKeys.profileLinksSave(viewerId),
    gcTime: SETTINGS_MUTATION_KEPT_MS,
    mutationFn: ({ items }: LinksSaveVariables) => setProfileLinks(items),
    onSuccess: async (links, { userId }) => {
      const queryKey = settingsQueryKeys.profileLinks(userId);
      await client.cancelQueries({ queryKey, exact: true });
      client.setQueryData(queryKey, links);
      toast.success(LINKS_SAVED_TEXT);
    },
    onError: (error) => {
      toast.error(settingsErrorText(error));
    },
  });
}

export interface ProfileLinksCardProps {
  /** The profile's id; unknown until the profile loaded. */
  readonly userId: string | undefined;
  /** The profile failed to load, so the id will not come without a retry. */
  readonly userIdFailed?: boolean;
  readonly onRetryUserId?: () => void;
}

/** The businesses and channels shown on the profile, in the viewer's order. */
export function ProfileLinksCard({
  userId,
  userIdFailed = false,
  onRetryUserId,
}: ProfileLinksCardProps) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  const links = useQuery({
    queryKey: settingsQueryKeys.profileLinks(userId ?? ''),
    queryFn: ({ signal }) => getUserProfileLinks(userId ?? '', signal),
    enabled: userId !== undefined,
  });
  const options = useQuery({
    queryKey: settingsQueryKeys.profileLinkOptions,
    queryFn: ({ signal }) => getProfileLinkOptions(signal),
  });
  const save = useProfileLinksSave(viewerId);
  const [edited, setEdited] = useState<readonly ProfileLinkChoice[] | null>(null);
  const editCount = useRef(0);

  const change = (next: readonly ProfileLinkChoice[]) => {
    editCount.current += 1;
    setEdited(next);
  };

  const body = () => {
    const idFailed = userId === undefined && userIdFailed;
    if (!idFailed && (links.isPending || options.isPending)) {
      return <p className="account-settings-status">{LINKS_LOADING_TEXT}</p>;
    }
    if (idFailed || links.isError || options.isError) {
      return (
        <p className="account-settings-status" role="alert">
          {LINKS_FAILED_TEXT}{' '}
          <Button
            variant="ghost"
            onClick={() => {
              if (userId === undefined) onRetryUserId?.();
              else void links.refetch();
              if (!options.isSuccess) void options.refetch();
            }}
          >
            {RETRY_TEXT}
          </Button>
        </p>
      );
    }
    if (links.data === undefined || options.data === undefined) return null;
    const available = linkOptions(options.data);
    const limit = options.data.limit;
    const chosen = edited ?? savedChoices(links.data);
    const free = unchosenOptions(available, chosen);
    const labelOf = (link: ProfileLinkChoice) =>
      available.find((option) => sameLink(option, link))?.label;

    const submit = () => {
      if (edited === null || save.isPending || userId === undefined) return;
      const sent = editCount.current;
      save
        .mutateAsync({ userId, items: edited, editCount: sent })
        .then(() => {
          if (editCount.current === sent) setEdited(null);
        })
        .catch(() => undefined);
    };

    return (
      <>
        {chosen.length > 0 && (
          <ol className="account-link-list">
            {chosen.map((link, index) => {
              const label = labelOf(link);
              const buttonLabel = label ?? UNNAMED_LINK_TEXT;
              return (
                <li key={`${link.kind}:${link.targetId}`} className="account-link-row">
                  <span className="account-link-label">{label ?? link.targetId}</span>
                  <span className="account-link-actions">
                    <Button
                      variant="ghost"
                      aria-label={`${buttonLabel} yuqoriga`}
                      disabled={index === 0}
                      onClick={() => {
                        change(moveLink(chosen, index, -1));
                      }}
                    >
                      ↑
                    </Button>
                    <Button
                      variant="ghost"
                      aria-label={`${buttonLabel} pastga`}
                      disabled={index === chosen.length - 1}
                      onClick={() => {
                        change(moveLink(chosen, index, 1));
                      }}
                    >
                      ↓
                    </Button>
                    <Button
                      variant="ghost"
                      onClick={() => {
                        change(chosen.filter((_, position) => position !== index));
                      }}
                    >
                      Olib tashlash
                    </Button>
                  </span>
                </li>
              );
            })}
          </ol>
        )}
        {available.length === 0 ? (
          <p className="account-settings-note">{NO_LINK_OPTIONS_TEXT}</p>
        ) : (
          free.length > 0 && (
            <ul className="account-link-options">
              {free.map((option) => (
                <li key={`${option.kind}:${option.targetId}`} className="account-link-row">
                  <span className="account-link-label">
                    {option.label} <small>{kindWord(option.kind)}</small>
                  </span>
                  <Button
                    variant="secondary"
                    disabled={chosen.length >= limit}
                    onClick={() => {
                      change([...chosen, { kind: option.kind, targetId: option.targetId }]);
                    }}
                  >
                    Qo'shish
                  </Button>
                </li>
              ))}
            </ul>
          )
        )}
        {edited !== null && (
          <div className="account-form-footer">
            <span className="account-form-count">{`${chosen.length}/${limit}`}</span>
            <Button disabled={save.isPending} onClick={submit}>
              Saqlash
            </Button>
          </div>
        )}
      </>
    );
  };

  return (
    <SettingsCard
      title="Profil havolalari"
      hint="Biznes va ochiq kanallarni profilingizda ko'rsating. Tartibni o'zgartirishingiz mumkin."
    >
      {body()}
    </SettingsCard>
  );
}
