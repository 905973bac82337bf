// The clean-up a body gets before it is sent: one normal form, one kind of line break, no
// invisible control or direction characters, and no run of blank lines longer than one.
import type { MessageFormat } from '../../service/types/message-format';

export interface FormattedBody {
  readonly body: string;
  readonly format: MessageFormat | null;
}

/** False for the control units (but tab and line feed) and the bidirectional controls. */
export function isKeptCharacter(unit: number): boolean {
  if (unit < 32) return unit === 9 || unit === 10;
  if (unit >= 127 && unit <= 159) return false;
  if (unit === 0x200e || unit === 0x200f) return false;
  if (unit >= 0x202a && unit <= 0x202e) return false;
  if (unit >= 0x2066 && unit <= 0x2069) return false;
  return true;
}

function cleanText(body: string): string {
  const unified = body.normalize('NFC').replace(/\r\n?/g, '\n');
  let kept = '';
  for (let i = 0; i < unified.length; i += 1) {
    if (isKeptCharacter(unified.charCodeAt(i))) kept += unified[i] ?? '';
  }
  return kept.replace(/\n{3,}/g, '\n\n');
}

function shiftRange<T extends { offset: number; length: number }>(
  item: T,
  lead: number,
  limit: number,
): T | null {
  const start = Math.max(0, item.offset - lead);
  const end = Math.min(limit, item.offset + item.length - lead);
  return end > start ? { ...item, offset: start, length: end - start } : null;
}

const present = <T>(item: T | null): item is T => item !== null;

export function normalizeMessageBody({ body, format }: FormattedBody): FormattedBody {
  const cleaned = cleanText(body);
  const trimmed = cleaned.trim();
  // Once the text under a format has moved, its offsets no longer mean anything.
  if (!format || cleaned !== body) return { body: trimmed, format: null };
  const lead = cleaned.length - cleaned.trimStart().length;
  const blocks = format.blocks
    .map((block) => shiftRange(block, lead, trimmed.length))
    .filter(present);
  if (blocks.length === 0) return { body: trimmed, format: null };
  const entities = format.entities
    .map((entity) => shiftRange(entity, lead, trimmed.length))
    .filter(present);
  return { body: trimmed, format: { ...format, blocks, entities } };
}
