// The "@name" being typed right before the cursor, if any.

/** "@" at the start or after a blank, a letter, then 1 to 29 name characters, up to the cursor. */
const MENTION_BEFORE_CURSOR = /(?:^|\s)@([a-zA-Z][a-zA-Z0-9_.-]{1,29})$/;

export interface MentionQuery {
  readonly query: string;
  /** The document range from the "@" to the cursor. */
  readonly from: number;
  readonly to: number;
}

/**
 * The mention typed at the end of `textBeforeCursor` (the cursor's block from its start, hard
 * breaks read as line feeds), with its range in a document where the cursor sits at `cursor`.
 */
export function findMentionQuery(textBeforeCursor: string, cursor: number): MentionQuery | null {
  const match = MENTION_BEFORE_CURSOR.exec(textBeforeCursor);
  const query = match?.[1];
  if (query === undefined) return null;
  return { query, from: cursor - query.length - 1, to: cursor };
}
