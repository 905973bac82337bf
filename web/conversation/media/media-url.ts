// Which media URLs a page may load at all, and which it may hand to the shell's fetch.
import { MEDIA_FETCH_HOSTS } from './media-fetch-hosts';

const DIRECT_SCHEMES: ReadonlySet<string> = new Set(['https:', 'http:', 'blob:']);
const INLINE_IMAGE_PREFIX = 'data:image/';

function parsed(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

/** True for an https URL on one of the storage hosts the shell may fetch from. */
export function isFetchableMediaUrl(url: string | null | undefined): boolean {
  if (!url) return false;
  const target = parsed(url);
  // An explicit port is not part of the shell's scope either.
  return (
    target !== null &&
    target.protocol === 'https:' &&
    target.port === '' &&
    target.username === '' &&
    target.password === '' &&
    MEDIA_FETCH_HOSTS.includes(target.hostname)
  );
}

/** The URL when a page may load it (https, http, blob, or an inline image), else null. */
export function acceptedMediaUrl(url: string | null | undefined): string | null {
  if (!url) return null;
  if (url.startsWith(INLINE_IMAGE_PREFIX)) return url;
  const target = parsed(url);
  return target !== null && DIRECT_SCHEMES.has(target.protocol) ? url : null;
}
