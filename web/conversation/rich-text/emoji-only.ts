// Whether a message is made of one to three emoji alone, which the timeline draws large.

/** Bodies longer than this are never emoji-only; they are not segmented at all. */
export const EMOJI_ONLY_MAX_UNITS = 128;
const EMOJI_ONLY_MAX_CLUSTERS = 3;

const PICTOGRAPH = String.raw`\p{Extended_Pictographic}(?:\uFE0F|\p{Emoji_Modifier})?`;

/** One emoji as a whole grapheme cluster: a pictograph sequence, a flag or a keycap. */
export const EMOJI_ONLY_PATTERN = new RegExp(
  String.raw`^(?:${PICTOGRAPH}(?:\u200D${PICTOGRAPH})*|\p{Regional_Indicator}{2}|[0-9#*]\uFE0F?\u20E3)$`,
  'u',
);

/**
 * A letter that is no pictograph (ℹ is both), or no emoji character at all: such a body is not
 * emoji-only, and answering so skips the grapheme segmenter, the costly part of a row's render.
 */
const PLAIN_LETTER = /(?!\p{Extended_Pictographic})\p{L}/u;
const ANY_EMOJI = /\p{Extended_Pictographic}|\p{Regional_Indicator}|\u20E3/u;

let segmenter: Intl.Segmenter | null | undefined;

function graphemeSegmenter(): Intl.Segmenter | null {
  if (segmenter === undefined) {
    segmenter =
      typeof Intl.Segmenter === 'function'
        ? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
        : null;
  }
  return segmenter;
}

// Rows ask again on every render while the timeline scrolls; segmenting is the costly part.
const KNOWN_MAX = 1_000;
const known = new Map<string, boolean>();

export function isEmojiOnly(body: string): boolean {
  if (body.length === 0 || body.length > EMOJI_ONLY_MAX_UNITS) return false;
  if (PLAIN_LETTER.test(body) || !ANY_EMOJI.test(body)) return false;
  const answer = known.get(body);
  if (answer !== undefined) return answer;
  if (known.size >= KNOWN_MAX) known.clear();
  const found = segmentsAreEmoji(body);
  known.set(body, found);
  return found;
}

function segmentsAreEmoji(body: string): boolean {
  const graphemes = graphemeSegmenter();
  if (!graphemes) return false;
  const clusters: string[] = [];
  for (const { segment } of graphemes.segment(body.trim())) {
    if (segment.trim().length === 0) continue;
    clusters.push(segment);
    if (clusters.length > EMOJI_ONLY_MAX_CLUSTERS) return false;
  }
  return clusters.length > 0 && clusters.every((cluster) => EMOJI_ONLY_PATTERN.test(cluster));
}
