// The cover picture's rules: which files are accepted and which media ids the gallery keeps.
import { BUSINESS_COVER_MAX_BYTES } from '../../service/types';

export const COVER_GALLERY_MAX = 8;

export const COVER_CHECK_TEXTS = {
  empty: "Fayl bo'sh. Boshqa rasm tanlang.",
  tooLarge: 'Rasm 15 MB dan katta. Kichikroq rasm tanlang.',
  wrongType: 'JPEG, PNG, WebP yoki HEIC rasm tanlang.',
} as const;

const COVER_TYPES = ['image/jpeg', 'image/png', 'image/webp', 'image/heic', 'image/heif'];
const COVER_EXTENSIONS = ['.jpg', '.jpeg', '.png', '.webp', '.heic', '.heif'];
// Types a system may give a file it does not recognise; the name decides then.
const UNKNOWN_TYPES = ['', 'application/octet-stream'];

export const COVER_ACCEPT = [...COVER_EXTENSIONS, ...COVER_TYPES].join(',');

/** The reason a chosen file cannot be the cover, in the order they are checked, or null. */
export function coverFileProblem(file: Pick<File, 'size' | 'type' | 'name'>): string | null {
  if (file.size === 0) return COVER_CHECK_TEXTS.empty;
  if (file.size > BUSINESS_COVER_MAX_BYTES) return COVER_CHECK_TEXTS.tooLarge;
  if (COVER_TYPES.includes(file.type)) return null;
  const name = file.name.toLowerCase();
  if (UNKNOWN_TYPES.includes(file.type) && COVER_EXTENSIONS.some((end) => name.endsWith(end)))
    return null;
  return COVER_CHECK_TEXTS.wrongType;
}

/** The gallery after a new cover: the new picture first, the rest after it, the oldest out. */
export function coverMediaIds(newId: string, current: readonly string[]): string[] {
  return [newId, ...current.filter((id) => id !== newId)].slice(0, COVER_GALLERY_MAX);
}

/** The rounded share of the bytes sent, or null while the total is unknown. */
export function uploadPercent(sent: number, total: number): number | null {
  if (!(total > 0)) return null;
  return Math.min(100, Math.max(0, Math.round((sent / total) * 100)));
}
