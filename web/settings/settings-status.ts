// The status lines of the privacy, notification and device sections, and the checks of what the
// viewer typed, kept apart from the components so their order of rules is read in one place.
import type { NotificationPreferences } from '../service/types';

/** What the privacy page's status line shows; the first rule that holds wins. */
export type PrivacyStatus =
  'saving' | 'choice-failed' | 'audience-failed' | 'unblock-failed' | 'loading' | 'saved' | 'idle';

export interface PrivacyStatusFacts {
  /** A choice, an allow-list change or an unblock runs. */
  readonly running: boolean;
  readonly choiceFailed: boolean;
  /** A user's latest allow-list change failed while that list's choice is "SELECTED". */
  readonly audienceFailed: boolean;
  readonly unblockFailed: boolean;
  readonly loading: boolean;
  readonly choiceSaved: boolean;
}

export function privacyStatus(facts: PrivacyStatusFacts): PrivacyStatus {
  if (facts.running) return 'saving';
  if (facts.choiceFailed) return 'choice-failed';
  if (facts.audienceFailed) return 'audience-failed';
  if (facts.unblockFailed) return 'unblock-failed';
  if (facts.loading) return 'loading';
  if (facts.choiceSaved) return 'saved';
  return 'idle';
}

export type NotificationStatus =
  'time-invalid' | 'saving' | 'failed' | 'time-unsaved' | 'saved' | 'idle';

export interface NotificationStatusFacts {
  readonly silentHoursOn: boolean;
  readonly timeInvalid: boolean;
  readonly running: boolean;
  readonly failed: boolean;
  /** A time draft differs from the shown value. */
  readonly draftUnsaved: boolean;
  readonly saved: boolean;
}

export function notificationStatus(facts: NotificationStatusFacts): NotificationStatus {
  if (facts.silentHoursOn && facts.timeInvalid) return 'time-invalid';
  if (facts.running) return 'saving';
  if (facts.failed) return 'failed';
  if (facts.silentHoursOn && facts.draftUnsaved) return 'time-unsaved';
  if (facts.saved) return 'saved';
  return 'idle';
}

/** Two-digit hours 00 to 23, ":" and two-digit minutes 00 to 59, nothing around. */
const TIME_OF_DAY = /^(?:[01][0-9]|2[0-3]):[0-5][0-9]$/;

export function isTimeOfDay(text: string): boolean {
  return TIME_OF_DAY.test(text);
}

export type TimeField = 'silentHoursStart' | 'silentHoursEnd';

export interface TimeDraft {
  readonly value: string;
  readonly revision: number;
}

/** What leaving a time field (or Enter in it) does with its draft. */
export type TimeCommit =
  | { readonly kind: 'nothing' }
  | { readonly kind: 'invalid' }
  | { readonly kind: 'unchanged' }
  | { readonly kind: 'send'; readonly value: string };

export function commitTimeDraft(draft: TimeDraft | undefined, shown: string): TimeCommit {
  if (draft === undefined) return { kind: 'nothing' };
  if (!isTimeOfDay(draft.value)) return { kind: 'invalid' };
  if (draft.value === shown) return { kind: 'unchanged' };
  return { kind: 'send', value: draft.value };
}

export type PreferenceValue = NotificationPreferences[string];
export type PreferencePatch = Readonly<Record<string, PreferenceValue>>;

/** The loaded preferences overlaid with the running patches in order, then the local values. */
export function shownPreferences(
  loaded: NotificationPreferences,
  running: readonly PreferencePatch[],
  local: PreferencePatch,
): NotificationPreferences {
  let shown: NotificationPreferences = loaded;
  for (const patch of running) shown = { ...shown, ...patch };
  return { ...shown, ...local };
}

export interface SettledPatch {
  readonly patch: PreferencePatch;
  readonly failed: boolean;
}

/** For each field, the value of its latest change when that change failed (oldest first). */
export function failedPreferenceValues(changes: readonly SettledPatch[]): PreferencePatch {
  const latest = new Map<string, { value: PreferenceValue; failed: boolean }>();
  for (const change of changes) {
    for (const [field, value] of Object.entries(change.patch)) {
      latest.set(field, { value, failed: change.failed });
    }
  }
  const failed: Record<string, PreferenceValue> = {};
  for (const [field, entry] of latest) if (entry.failed) failed[field] = entry.value;
  return failed;
}

/** The word the delete confirmation asks for: same letters and case, straight apostrophe. */
export const DELETE_CONFIRMATION_WORD = "O'CHIRISH";

export function deleteConfirmed(typed: string): boolean {
  return typed === DELETE_CONFIRMATION_WORD;
}

/** Desktops are marked by their surface or by a device id the desktop gives itself. */
export function isDesktopSession(session: {
  readonly surface: string;
  readonly deviceId: string | null;
}): boolean {
  return session.surface === 'DESKTOP' || (session.deviceId?.startsWith('desktop_') ?? false);
}
