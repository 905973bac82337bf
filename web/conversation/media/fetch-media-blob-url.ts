// Media the page cannot load directly, fetched through the shell and handed back as an object URL.
import { nativeFetch, type NativeFetchResponse } from '../../service/native/http-fetch';
import { isFetchableMediaUrl } from './media-url';

const MIB = 1024 * 1024;
export const IMAGE_FETCH_MAX_BYTES = 16 * MIB;
export const AUDIO_FETCH_MAX_BYTES = 16 * MIB;
export const VIDEO_FETCH_MAX_BYTES = 64 * MIB;

export const MEDIA_URL_REFUSED_TEXT = "Media manzili xavfsizlik tekshiruvidan o'tmadi.";
export const MEDIA_TOO_LARGE_TEXT = 'Media hajmi ijro chegarasidan katta.';
export const mediaStatusText = (status: number) => `Media yuklanmadi (${status}).`;

const MEDIA_TYPE_PREFIXES = ['audio/', 'image/', 'video/'] as const;
const FALLBACK_TYPE = 'application/octet-stream';

/** A failed native media fetch; its message is the Uzbek text. */
export class MediaFetchError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'MediaFetchError';
  }
}

/** The answer's media type without parameters when it is audio, image or video; else the given. */
export function mediaBlobType(contentType: string | null, mimeType: string | null): string {
  const essence = (contentType ?? '').split(';')[0]?.trim().toLowerCase() ?? '';
  if (MEDIA_TYPE_PREFIXES.some((prefix) => essence.startsWith(prefix))) return essence;
  return mimeType !== null && mimeType !== '' ? mimeType : FALLBACK_TYPE;
}

// The shell applies the same cap itself and words its refusal in its own language.
const SHELL_SIZE_REFUSAL = 'larger than the limit of';

function asFetchError(failure: unknown): MediaFetchError {
  if (failure instanceof MediaFetchError) return failure;
  const text = failure instanceof Error ? failure.message : String(failure);
  return new MediaFetchError(text.includes(SHELL_SIZE_REFUSAL) ? MEDIA_TOO_LARGE_TEXT : text);
}

function announcedLength(response: NativeFetchResponse): number | null {
  const text = response.header('content-length')?.trim() ?? '';
  return /^[0-9]+$/.test(text) ? Number(text) : null;
}

async function readCapped(
  response: NativeFetchResponse,
  maxBytes: number,
): Promise<Uint8Array<ArrayBuffer>[]> {
  const pieces: Uint8Array<ArrayBuffer>[] = [];
  let total = 0;
  for (;;) {
    const piece = await response.readPiece();
    if (piece === null) return pieces;
    total += piece.byteLength;
    // Without an announced length the body could be endless: stop at the cap, not at its end.
    if (total > maxBytes) {
      await response.cancelBody();
      throw new MediaFetchError(MEDIA_TOO_LARGE_TEXT);
    }
    pieces.push(piece);
  }
}

/**
 * GETs `url` through the shell (only https on the media hosts) with at most `maxBytes` of body,
 * and returns an object URL the caller owns and must revoke.
 */
export async function fetchMediaBlobUrl(
  url: string,
  mimeType: string | null,
  maxBytes: number,
): Promise<string> {
  if (!isFetchableMediaUrl(url)) throw new MediaFetchError(MEDIA_URL_REFUSED_TEXT);
  let response: NativeFetchResponse;
  try {
    response = await nativeFetch({ url, maxBodySize: maxBytes });
  } catch (failure: unknown) {
    throw asFetchError(failure);
  }
  if (response.status < 200 || response.status > 299) {
    await response.cancelBody();
    throw new MediaFetchError(mediaStatusText(response.status));
  }
  const length = announcedLength(response);
  if (length !== null && length > maxBytes) {
    await response.cancelBody();
    throw new MediaFetchError(MEDIA_TOO_LARGE_TEXT);
  }
  let pieces: Uint8Array<ArrayBuffer>[];
  try {
    pieces = await readCapped(response, maxBytes);
  } catch (failure: unknown) {
    throw asFetchError(failure);
  }
  const type = mediaBlobType(response.header('content-type'), mimeType);
  return URL.createObjectURL(new Blob(pieces, { type }));
}
