// What the composer allows, as plain functions of its state: the send checks, the hint under
// the editor and the texts of its failures.
import {
  FORMAT_BLOCKS_MAX,
  FORMAT_ENTITIES_MAX,
  type MessageFormat,
} from '../../service/types/message-format';
import { COMPOSER_BODY_MAX } from '../drafts/composer-records';

/** Above this many units the expanded composer shows the count. */
export const COUNT_SHOWN_FROM = 3900;
export const DRAFT_WRITE_DELAY_MS = 350;
/** Longest a change waits for its draft write while typing goes on without a pause. */
export const DRAFT_WRITE_MAX_WAIT_MS = 1000;
export const TYPING_REPORT_INTERVAL_MS = 3000;

export const RESTORE_FAILED_TEXT = "Qoralamani tiklab bo'lmadi. Qayta urinib ko'ring.";
export const OUTBOX_READ_FAILED_TEXT = "Saqlangan xabarni tiklab bo'lmadi.";
export const DRAFT_WRITE_FAILED_TEXT = "Qoralama qurilmada saqlanmadi. Qayta urinib ko'ring.";
export const SEND_WRITE_FAILED_TEXT =
  "Xabar qurilmada saqlanmadi. Disk ruxsatlarini tekshirib, qayta urinib ko'ring.";
export const EDIT_OPEN_FAILED_TEXT =
  "Xabarni tahrirlash uchun ochib bo'lmadi. Qayta urinib ko'ring.";
export const REMOVE_FROM_DRAFT_FAILED_TEXT = "Faylni qoralamadan olib tashlab bo'lmadi.";
/** After the count of format blocks (paragraphs, list items, quotes…) against their limit. */
export const BLOCKS_UNIT = ' blok';
/** After the count of inline formats (bold, italic…) against their limit. */
export const ENTITIES_UNIT = ' format';
/** Said before a passed limit's count, so the refusal is told in words, not by numbers alone. */
export const LIMIT_PASSED_TEXTS: Readonly<Record<LimitKind, string>> = {
  body: 'Xabar juda uzun',
  blocks: "Bloklar juda ko'p",
  entities: "Formatlar juda ko'p",
};

export interface SendState {
  readonly body: string;
  readonly format: MessageFormat | null;
  readonly mediaCount: number;
  readonly ready: boolean;
  readonly sending: boolean;
  readonly hasOutboxItem: boolean;
  readonly uploading: boolean;
}

/** Whether the composer's content may be sent now (the body already normalised). */
export function maySend(state: SendState): boolean {
  if (state.body === '' && state.mediaCount === 0) return false;
  if (state.body.length > COMPOSER_BODY_MAX) return false;
  if (state.format !== null) {
    if (state.format.blocks.length > FORMAT_BLOCKS_MAX) return false;
    if (state.format.entities.length > FORMAT_ENTITIES_MAX) return false;
  }
  return state.ready && !state.sending && !state.hasOutboxItem && !state.uploading;
}

/** The send button's state: a body of blanks counts as empty. */
export function sendButtonEnabled(state: SendState): boolean {
  return maySend({ ...state, body: state.body.trim() === '' ? '' : state.body });
}

export type LimitKind = 'body' | 'blocks' | 'entities';

/** One limit's count against it, as the hint shows it. */
export interface LimitCount {
  readonly kind: LimitKind;
  readonly text: string;
  readonly over: boolean;
}

/** A passed limit in words and numbers: "Xabar juda uzun: 4097/4096". */
export function passedLimitText(limit: LimitCount): string {
  return `${LIMIT_PASSED_TEXTS[limit.kind]}: ${limit.text}`;
}

export type ComposerHint =
  { readonly kind: 'keys' } | { readonly kind: 'counts'; readonly counts: readonly LimitCount[] };

const count = (kind: LimitKind, used: number, limit: number, unit = ''): LimitCount => ({
  kind,
  text: `${String(used)}/${String(limit)}${unit}`,
  over: used > limit,
});

/**
 * The hint under the expanded editor: the keys that send, or every limit the message nears or
 * passes, so a send that is refused always says why (the closed toolbar shows the passed ones).
 */
export function composerHint(length: number, format: MessageFormat | null): ComposerHint {
  const counts: LimitCount[] = [];
  if (length > COUNT_SHOWN_FROM) counts.push(count('body', length, COMPOSER_BODY_MAX));
  const blocks = format?.blocks.length ?? 0;
  if (blocks > FORMAT_BLOCKS_MAX)
    counts.push(count('blocks', blocks, FORMAT_BLOCKS_MAX, BLOCKS_UNIT));
  const entities = format?.entities.length ?? 0;
  if (entities > FORMAT_ENTITIES_MAX) {
    counts.push(count('entities', entities, FORMAT_ENTITIES_MAX, ENTITIES_UNIT));
  }
  return counts.length === 0 ? { kind: 'keys' } : { kind: 'counts', counts };
}

/** The limits the message has passed: why a send is refused, whether the toolbar is open or not. */
export function passedLimits(hint: ComposerHint): readonly LimitCount[] {
  return hint.kind === 'counts' ? hint.counts.filter((limit) => limit.over) : [];
}
