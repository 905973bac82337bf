// People to suggest for the "@name" being typed: searched once the name has rested for a moment.
import { useQuery } from '@tanstack/react-query';
import { searchUsers } from '../../service/endpoints';
import type { UserSummary } from '../../service/types';
import { useSettledValue } from '../../kit';

export const MENTION_DEBOUNCE_MS = 200;
export const MENTION_FRESH_MS = 30_000;
export const MENTION_MIN_QUERY = 2;
export const MENTION_MAX_CANDIDATES = 6;

export type MentionCandidate = UserSummary & { readonly username: string };

export type MentionSearch =
  | { readonly phase: 'hidden' }
  | { readonly phase: 'loading' }
  | { readonly phase: 'failed' }
  | { readonly phase: 'ready'; readonly candidates: readonly MentionCandidate[] };

export const mentionUsersKey = (query: string) => ['mention-users', query] as const;

const withUsername = (user: UserSummary): user is MentionCandidate =>
  typeof user.username === 'string' && user.username !== '';

export function useMentionSearch(query: string | null, enabled: boolean): MentionSearch {
  const debounced = useSettledValue(query, MENTION_DEBOUNCE_MS);
  const settled =
    debounced !== null && debounced === query && debounced.length >= MENTION_MIN_QUERY;
  const search = useQuery({
    queryKey: mentionUsersKey(debounced ?? ''),
    queryFn: ({ signal }) => searchUsers(debounced ?? '', signal),
    enabled: enabled && debounced !== null && debounced.length >= MENTION_MIN_QUERY,
    staleTime: MENTION_FRESH_MS,
  });
  if (!settled || !enabled) return { phase: 'hidden' };
  if (search.isError) return { phase: 'failed' };
  if (!search.data) return { phase: 'loading' };
  return {
    phase: 'ready',
    candidates: search.data.items.filter(withUsername).slice(0, MENTION_MAX_CANDIDATES),
  };
}
