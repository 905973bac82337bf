// The setup form of a new group or channel: its limits, the link-name rule and the request body
// it sends. Framework-free; the dialog holds the state.
import type { NewChannel, NewGroup } from '../../service/endpoints';
import type { UserSummary } from '../../service/types';

export const TITLE_MAX_LENGTH = 80;
export const TOPIC_MAX_LENGTH = 500;
export const SLUG_MAX_LENGTH = 30;

/** A letter a–z, then 2 to 29 of a–z, 0–9, "_" and "-". */
export const CHANNEL_SLUG_PATTERN = /^[a-z][a-z0-9_-]{2,29}$/;

export type SetupKind = 'group' | 'channel';

export interface SetupForm {
  readonly title: string;
  readonly topic: string;
  readonly slug: string;
  readonly isPublic: boolean;
  readonly selected: readonly UserSummary[];
}

export const EMPTY_SETUP_FORM: SetupForm = {
  title: '',
  topic: '',
  slug: '',
  isPublic: true,
  selected: [],
};

/** What the link-name field keeps of typed text: no leading "#", lower case. */
export function typedSlug(text: string): string {
  return text.replace(/^#+/, '').toLowerCase();
}

/** The link name as it is checked and sent: trimmed, lower case. */
export function normalizedSlug(slug: string): string {
  return slug.trim().toLowerCase();
}

export function isValidSlug(slug: string): boolean {
  return CHANNEL_SLUG_PATTERN.test(normalizedSlug(slug));
}

/** The field is marked invalid only once something is typed. */
export function slugError(slug: string): boolean {
  return slug !== '' && !isValidSlug(slug);
}

export function canSubmitSetup(kind: SetupKind, form: SetupForm): boolean {
  if (form.title.trim() === '') return false;
  return kind === 'group' || !form.isPublic || isValidSlug(form.slug);
}

/** The creation request with exactly the values the checks accepted: trimmed, no empty topic. */
export function setupRequest(kind: SetupKind, form: SetupForm): NewGroup | NewChannel {
  const title = form.title.trim();
  const topic = form.topic.trim();
  const withTopic = topic === '' ? {} : { topic };
  if (kind === 'group') {
    return {
      type: 'GROUP',
      title,
      ...withTopic,
      memberIds: form.selected.map((user) => user.id),
    };
  }
  return {
    type: 'CHANNEL',
    title,
    ...withTopic,
    isPublic: form.isPublic,
    ...(form.isPublic ? { slug: normalizedSlug(form.slug) } : {}),
  };
}

/** Adds the person, or removes them when already chosen. */
export function toggledSelection(
  selected: readonly UserSummary[],
  user: UserSummary,
): UserSummary[] {
  return selected.some((chosen) => chosen.id === user.id)
    ? selected.filter((chosen) => chosen.id !== user.id)
    : [...selected, user];
}
