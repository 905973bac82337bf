// The profile links card's lists: the options as one list, and the changes of the chosen list.
import type {
  ProfileLink,
  ProfileLinkChoice,
  ProfileLinkKind,
  ProfileLinkOptions,
} from '../service/types';

export const BUSINESS_FALLBACK_LABEL = 'Biznes';
export const CHANNEL_FALLBACK_LABEL = 'Kanal';

export interface LinkOption extends ProfileLinkChoice {
  readonly label: string;
}

export function linkOptions(options: ProfileLinkOptions | undefined): LinkOption[] {
  if (options === undefined) return [];
  return [
    ...options.businesses.map((target) => ({
      kind: 'BUSINESS' as const,
      targetId: target.id,
      label: target.name ?? BUSINESS_FALLBACK_LABEL,
    })),
    ...options.channels.map((target) => ({
      kind: 'CHANNEL' as const,
      targetId: target.id,
      label: target.title ?? CHANNEL_FALLBACK_LABEL,
    })),
  ];
}

export function kindWord(kind: ProfileLinkKind): string {
  switch (kind) {
    case 'BUSINESS':
      return BUSINESS_FALLBACK_LABEL;
    case 'CHANNEL':
      return CHANNEL_FALLBACK_LABEL;
  }
}

export function sameLink(a: ProfileLinkChoice, b: ProfileLinkChoice): boolean {
  return a.kind === b.kind && a.targetId === b.targetId;
}

export function savedChoices(links: readonly ProfileLink[] | undefined): ProfileLinkChoice[] {
  return (links ?? []).map((link) => ({ kind: link.kind, targetId: link.target.id }));
}

/** Swaps the entry at `index` with its neighbour; out of range changes nothing. */
export function moveLink<T>(list: readonly T[], index: number, direction: -1 | 1): T[] {
  const other = index + direction;
  const moved = [...list];
  const here = moved[index];
  const there = moved[other];
  if (here === undefined || there === undefined) return moved;
  moved[index] = there;
  moved[other] = here;
  return moved;
}

export function unchosenOptions(
  options: readonly LinkOption[],
  chosen: readonly ProfileLinkChoice[],
): LinkOption[] {
  return options.filter((option) => !chosen.some((link) => sameLink(link, option)));
}
