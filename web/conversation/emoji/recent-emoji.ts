// The emoji picked last, newest first, kept in local storage across sessions.
import { emojiLabel } from './emoji-categories';

export const RECENT_EMOJI_KEY = 'tavlo-desktop-recent-emoji';
export const RECENT_EMOJI_LIMIT = 8;

/** The stored list; unreadable or foreign storage reads as empty, foreign entries are left out. */
export function readRecentEmoji(): string[] {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(RECENT_EMOJI_KEY) ?? 'null');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (entry): entry is string => typeof entry === 'string' && emojiLabel(entry) !== undefined,
    );
  } catch {
    return [];
  }
}

/** The picked emoji first, then `recent` without it, cut to the limit; storage failures are ignored. */
export function rememberRecentEmoji(emoji: string, recent: readonly string[]): string[] {
  const next = [emoji, ...recent.filter((entry) => entry !== emoji)].slice(0, RECENT_EMOJI_LIMIT);
  try {
    window.localStorage.setItem(RECENT_EMOJI_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage only costs the recent list.
  }
  return next;
}
