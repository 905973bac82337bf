// Sharing a post: the share is recorded first, then the body (if any) goes to the clipboard. A
// share carries no key and the service keeps no record of who shared that a look could read, so
// one whose outcome is not known is not sent again: the press after it only copies.
import { sharePost } from '../../service/endpoints';
import { sessionStore } from '../../service/session-store';
import type { Post } from '../../service/types';
import { refusedByService } from '../../service/write-outcome';

export const SHARE_TEXTS = {
  copied: 'Post matni nusxalandi',
  recorded: 'Ulashish qayd etildi',
  copyFailed: 'Ulashish qayd etildi, lekin matn nusxalanmadi',
  failed: "Postni ulashib bo'lmadi",
  unsettled: "Avvalgi ulashish qayd etilgan bo'lishi mumkin, shuning uchun qayta yuborilmadi",
  unsettledCopied:
    "Avvalgi ulashish qayd etilgan bo'lishi mumkin, shuning uchun qayta yuborilmadi. Post matni nusxalandi",
} as const;

// Shares whose outcome is not known, by viewer and post.
const unsettled = new Set<string>();

export interface ShareOutcome {
  readonly text: string;
  readonly error: boolean;
  /** The share count the service answered, when it was recorded. */
  readonly shares: number | null;
}

export async function shareAndCopy(
  post: Pick<Post, 'id' | 'body'>,
  afterRecorded: () => Promise<unknown>,
  failedText: string = SHARE_TEXTS.failed,
): Promise<ShareOutcome> {
  const key = JSON.stringify([sessionStore.getState().viewer?.id ?? '', post.id]);
  const earlier = unsettled.has(key);
  let shares: number | null = null;
  if (!earlier) {
    try {
      shares = (await sharePost(post.id)).shareCount;
    } catch (failure) {
      // Only a 4xx says it was not counted.
      if (!refusedByService(failure)) unsettled.add(key);
      return { text: failedText, error: true, shares: null };
    }
    await afterRecorded().catch(() => undefined);
  }
  if (post.body === null || post.body === '') {
    return { text: earlier ? SHARE_TEXTS.unsettled : SHARE_TEXTS.recorded, error: false, shares };
  }
  try {
    await navigator.clipboard.writeText(post.body);
  } catch {
    return { text: earlier ? SHARE_TEXTS.unsettled : SHARE_TEXTS.copyFailed, error: true, shares };
  }
  return { text: earlier ? SHARE_TEXTS.unsettledCopied : SHARE_TEXTS.copied, error: false, shares };
}
