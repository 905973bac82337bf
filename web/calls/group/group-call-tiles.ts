// Who is shown where in the group call's grid, and whose hand is up.
import type { GroupCall } from '../../service/types';

/** What the tile order reads of a room participant. */
export interface TileCandidate {
  readonly identity: string;
  readonly name: string;
  readonly speaking: boolean;
  readonly screenTrack: unknown;
}

/** The room identities whose hand is raised, as the service keeps them. */
export function raisedHands(call: GroupCall | null): ReadonlySet<string> {
  return new Set(
    (call?.participants ?? [])
      .filter((participant) => participant.handRaisedAt !== null)
      .map((participant) => participant.identity),
  );
}

/** Presenting first, then raised hands, then speaking, then by name in the locale's order. */
export function orderTiles<T extends TileCandidate>(
  participants: readonly T[],
  hands: ReadonlySet<string>,
  locale = 'uz',
): T[] {
  const rank = (participant: T): number => {
    if (participant.screenTrack !== null) return 0;
    if (hands.has(participant.identity)) return 1;
    return participant.speaking ? 2 : 3;
  };
  return [...participants].sort(
    (a, b) => rank(a) - rank(b) || a.name.localeCompare(b.name, locale),
  );
}
