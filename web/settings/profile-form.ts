// The profile form's rules and the change a save sends; the form itself leaves the checks to the
// browser's own validation through these attributes.
import type { AccountProfileChange } from '../service/endpoints';

export const DISPLAY_NAME_MAX_LENGTH = 60;
export const BIO_MAX_LENGTH = 280;
/** The whole value: a lower-case Latin letter, then 5 to 29 lower-case letters, digits, "." or "_". */
export const USERNAME_PATTERN = '[a-z][a-z0-9._]{5,29}';
/** A name of blanks only is refused like an empty one: the service could not show it. */
export const DISPLAY_NAME_PATTERN = '.*\\S.*';

export interface ProfileFields {
  readonly displayName: string;
  readonly username: string;
  readonly bio: string;
}

export interface ProfileSource {
  readonly displayName: string;
  readonly username: string | null;
  readonly bio: string | null;
}

export function profileFields(profile: ProfileSource | undefined): ProfileFields {
  return {
    displayName: profile?.displayName ?? '',
    username: profile?.username ?? '',
    bio: profile?.bio ?? '',
  };
}

/** True when the browser's pattern check would take the username (blank aside). */
export function usernameMatches(value: string): boolean {
  return new RegExp(`^(?:${USERNAME_PATTERN})$`).test(value);
}

/** An account that has a username cannot clear it. */
export function usernameRequired(profile: ProfileSource | undefined): boolean {
  return profile?.username !== null && profile?.username !== undefined && profile.username !== '';
}

/** Trimmed values; no `username` key when it is blank. */
export function profileChange(fields: ProfileFields): AccountProfileChange {
  const username = fields.username.trim();
  return {
    displayName: fields.displayName.trim(),
    ...(username === '' ? {} : { username }),
    bio: fields.bio.trim(),
  };
}
