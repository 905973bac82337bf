// What a poll shows: its status line and each option's share of the votes.
import type { Poll } from '../../service/types';

export const POLL_TEXTS = {
  anonymous: 'Anonim',
  open: 'Ochiq',
  kind: "so'rovnoma",
  multiple: 'Bir nechta javob · ',
  closed: 'Yakunlangan',
  unlimited: 'Muddatsiz',
  closing: 'Yakunlanmoqda',
  hoursLeft: ' soat qoldi',
  daysLeft: ' kun qoldi',
} as const;

const HOUR_MS = 3_600_000;
const HOURS_PER_DAY = 24;

type StatusPoll = Pick<Poll, 'isClosed' | 'closesAt'>;

/** "Yakunlangan", "Muddatsiz", "Yakunlanmoqda", or the hours (then days) left, rounded up. */
export function pollStatusText(poll: StatusPoll, now: Date = new Date()): string {
  if (poll.isClosed) return POLL_TEXTS.closed;
  if (poll.closesAt === null) return POLL_TEXTS.unlimited;
  const left = new Date(poll.closesAt).getTime() - now.getTime();
  if (!(left > 0)) return POLL_TEXTS.closing;
  const hours = Math.ceil(left / HOUR_MS);
  if (hours < HOURS_PER_DAY) return `${String(hours)}${POLL_TEXTS.hoursLeft}`;
  return `${String(Math.ceil(hours / HOURS_PER_DAY))}${POLL_TEXTS.daysLeft}`;
}

/** "Anonim so'rovnoma" or "Ochiq so'rovnoma". */
export function pollKindText(poll: Pick<Poll, 'isAnonymous'>): string {
  return `${poll.isAnonymous ? POLL_TEXTS.anonymous : POLL_TEXTS.open} ${POLL_TEXTS.kind}`;
}

/** The status, after "Bir nechta javob · " for a poll with multiple answers. */
export function pollMetaText(
  poll: StatusPoll & Pick<Poll, 'allowsMultipleAnswers'>,
  now?: Date,
): string {
  return `${poll.allowsMultipleAnswers ? POLL_TEXTS.multiple : ''}${pollStatusText(poll, now)}`;
}

/** A count the service may leave out (hidden results) or send broken reads as 0. */
export function voteCountOf(count: number | null): number {
  return count !== null && count > 0 ? count : 0;
}

/**
 * Single answer: whole per cents that add up to 100 (largest remainders, ties to the earlier
 * option); multiple answers: each count against the voters, at most 100.
 */
export function pollPercents(
  counts: readonly (number | null)[],
  allowsMultipleAnswers: boolean,
  voterCount: number,
): number[] {
  const votes = counts.map(voteCountOf);
  if (allowsMultipleAnswers) {
    if (voterCount <= 0) return votes.map(() => 0);
    return votes.map((count) => Math.min(100, Math.round((count / voterCount) * 100)));
  }
  const total = votes.reduce((sum, count) => sum + count, 0);
  if (total === 0) return votes.map(() => 0);
  const exact = votes.map((count) => (count / total) * 100);
  const shares = exact.map(Math.floor);
  const missing = 100 - shares.reduce((sum, share) => sum + share, 0);
  const byRemainder = exact
    .map((value, index) => ({ index, remainder: value - Math.floor(value) }))
    .sort((a, b) => b.remainder - a.remainder || a.index - b.index);
  for (const { index } of byRemainder.slice(0, missing)) shares[index] = (shares[index] ?? 0) + 1;
  return shares;
}

/** Whether each option holds the highest count (ties all lead; no votes, no leader). */
export function leadingOptions(counts: readonly (number | null)[]): boolean[] {
  const votes = counts.map(voteCountOf);
  const highest = Math.max(0, ...votes);
  return votes.map((count) => highest > 0 && count === highest);
}
