// Sharing a post: the share is recorded first, then the body (if any) goes to the clipboard.
import { sharePost } from '../../service/endpoints';
import type { Post } from '../../service/types';

export const SHARE_TEXTS = {
  copied: 'Post matni nusxalandi',
  recorded: 'Ulashish qayd etildi',
  copyFailed: 'Ulashish qayd etildi, lekin matn nusxalanmadi',
  failed: "Postni ulashib bo'lmadi",
} as const;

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
  let shares: number;
  try {
    shares = (await sharePost(post.id)).shareCount;
  } catch {
    return { text: failedText, error: true, shares: null };
  }
  await afterRecorded().catch(() => undefined);
  if (post.body === null || post.body === '') {
    return { text: SHARE_TEXTS.recorded, error: false, shares };
  }
  try {
    await navigator.clipboard.writeText(post.body);
  } catch {
    return { text: SHARE_TEXTS.copyFailed, error: true, shares };
  }
  return { text: SHARE_TEXTS.copied, error: false, shares };
}
