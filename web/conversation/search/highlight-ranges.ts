// Where a query occurs in a text, case-insensitively. Lower-casing may change a text's length
// ("İ" becomes two units), so matches are found in the lowered text and mapped back to the
// characters as written.

export interface TextPart {
  readonly text: string;
  readonly match: boolean;
}

interface LoweredText {
  readonly lowered: string;
  /** For each unit of the lowered text: where its character starts in the original. */
  readonly starts: readonly number[];
  /** For each unit of the lowered text: where its character ends in the original. */
  readonly ends: readonly number[];
}

function lowerWithOffsets(text: string): LoweredText {
  let lowered = '';
  const starts: number[] = [];
  const ends: number[] = [];
  let offset = 0;
  for (const character of text) {
    const lower = character.toLocaleLowerCase();
    const end = offset + character.length;
    for (let unit = 0; unit < lower.length; unit += 1) {
      starts.push(offset);
      ends.push(end);
    }
    lowered += lower;
    offset = end;
  }
  return { lowered, starts, ends };
}

function lowerText(text: string): string {
  let lowered = '';
  for (const character of text) lowered += character.toLocaleLowerCase();
  return lowered;
}

/** The text cut into plain and matching parts, left to right, matches not overlapping. */
export function highlightParts(text: string, query: string): TextPart[] {
  const needle = lowerText(query.trim());
  if (needle === '' || text === '') return text === '' ? [] : [{ text, match: false }];
  const { lowered, starts, ends } = lowerWithOffsets(text);
  const parts: TextPart[] = [];
  let written = 0;
  let from = 0;
  for (;;) {
    const found = lowered.indexOf(needle, from);
    if (found < 0) break;
    const last = found + needle.length - 1;
    const start = starts[found] ?? text.length;
    const end = ends[last] ?? text.length;
    from = found + needle.length;
    // A match that began inside a character an earlier match already took is skipped.
    if (start < written) continue;
    if (start > written) parts.push({ text: text.slice(written, start), match: false });
    parts.push({ text: text.slice(start, end), match: true });
    written = end;
  }
  if (written < text.length) parts.push({ text: text.slice(written), match: false });
  return parts;
}
