// What a file tile says and whether its link may leave the client.
import { format, isValid, parseISO } from 'date-fns';
import type { MediaAsset } from '../service/types';

/** The kind of a file in a word: the three known kinds, else the MIME subtype, else "Fayl". */
export function mediaKindLabel(media: Pick<MediaAsset, 'kind' | 'mimeType'>): string {
  switch (media.kind) {
    case 'IMAGE':
      return 'Rasm';
    case 'VIDEO':
      return 'Video';
    case 'AUDIO':
      return 'Audio';
  }
  const slash = media.mimeType.indexOf('/');
  const subtype = slash < 0 ? '' : media.mimeType.slice(slash + 1);
  return subtype === '' ? 'Fayl' : subtype.toUpperCase();
}

/** "dd MMM yyyy" in English; a time the service sent malformed shows nothing rather than throw. */
export function fileTileDate(at: string): string {
  const time = parseISO(at);
  return isValid(time) ? format(time, 'dd MMM yyyy') : '';
}

const OPENABLE_PROTOCOLS: ReadonlySet<string> = new Set(['http:', 'https:']);

/** Only web links are handed to the system; anything else could start an arbitrary handler. */
export function isOpenableFileUrl(url: string): boolean {
  try {
    return OPENABLE_PROTOCOLS.has(new URL(url).protocol);
  } catch {
    return false;
  }
}
