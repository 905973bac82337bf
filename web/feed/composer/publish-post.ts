// Publishing a post: the uploads in order (or the three video steps), then the post itself. What
// a failed attempt uploaded itself is given back to the service so no orphan stays behind; media a
// post may hold after a lost answer are never deleted, and its retries reuse them.
import { isVideoFile, prepareVideoUpload } from '../../composer';
import {
  completeVideoUpload,
  createPost,
  createVideoUpload,
  deleteMedia,
  putVideoUpload,
  uploadMedia,
  type PostVisibility,
} from '../../service/endpoints';
import { randomUuid } from '../../service/installation';
import type { MediaAsset, Post } from '../../service/types';
import { refusedByService } from '../../service/write-outcome';
import { filledOptions, type ComposerMode } from './composer-rules';

export interface PublishInput {
  readonly mode: ComposerMode;
  readonly body: string;
  readonly files: readonly File[];
  readonly visibility: PostVisibility;
  readonly options: readonly string[];
  readonly allowsMultipleAnswers: boolean;
  readonly isAnonymous: boolean;
  /** Null for a poll without a time limit. */
  readonly durationSeconds: number | null;
  /** The post being composed, across its attempts. */
  readonly post: ComposedPost;
}

type PublishContent = Omit<PublishInput, 'post'>;

/** One content of the post as it was sent: its nonce and what its attempts may have put in it. */
export interface SentContent {
  readonly nonce: string;
  /** The uploads an attempt whose answer was lost carried: the post may hold them. */
  readonly carried: Map<File, MediaAsset>;
}

/**
 * One post being composed, across its publish attempts. Each content keeps the nonce it was first
 * sent with for as long as the composer is open: a retry of it, even after other content was
 * tried in between, gets the post an unanswered attempt made instead of a second one, while other
 * content gets a nonce of its own (the service would answer it with the earlier post). The
 * uploads of an attempt whose post went unanswered stay with that content, and its retries reuse
 * them rather than sending the user's files again.
 */
export class ComposedPost {
  private readonly firstNonce: string;
  // The nonce of an attempt whose outcome is not known: whatever content goes next goes under it,
  // so the service either makes that content or answers with the post the attempt made.
  private unknownNonce: string | null = null;
  // Keyed by the content as sent, as JSON.
  private readonly sent = new Map<string, SentContent>();
  private readonly fileKeys = new WeakMap<File, number>();
  private filesSeen = 0;

  constructor(private readonly newNonce: () => string = randomUuid) {
    this.firstNonce = newNonce();
  }

  /** The nonce and the carried uploads of an attempt with this content. */
  attemptWith(content: PublishContent): SentContent {
    // Keyed by what the service receives: a poll edited only in blanks, or a post whose hidden
    // poll fields changed, is the same post and keeps its nonce.
    const key = JSON.stringify(
      content.mode === 'poll'
        ? [
            content.mode,
            content.body.trim(),
            content.visibility,
            filledOptions(content.options),
            content.allowsMultipleAnswers,
            content.isAnonymous,
            content.durationSeconds,
          ]
        : [
            content.mode,
            content.body,
            content.visibility,
            content.files.map((file) => this.fileKey(file)),
          ],
    );
    let sent = this.sent.get(key);
    if (sent === undefined) {
      const nonce = this.sent.size === 0 ? this.firstNonce : this.newNonce();
      sent = { nonce, carried: new Map() };
      this.sent.set(key, sent);
    }
    return sent;
  }

  /** The nonce to send `sent` under: an unanswered attempt's, or its own. */
  nonceFor(sent: SentContent): string {
    return this.unknownNonce ?? sent.nonce;
  }

  /** An attempt under `nonce` got no answer that says whether it made the post. */
  unsettle(nonce: string): void {
    this.unknownNonce = nonce;
  }

  /** The service answered: nothing is left unknown. */
  settle(): void {
    this.unknownNonce = null;
  }

  private fileKey(file: File): number {
    let key = this.fileKeys.get(file);
    if (key === undefined) {
      this.filesSeen += 1;
      key = this.filesSeen;
      this.fileKeys.set(file, key);
    }
    return key;
  }
}

/**
 * The post an earlier attempt made, whose answer was lost, came back for corrected content: the
 * first version is published, and the correction was not.
 */
export class EarlierVersionPublished extends Error {
  constructor(readonly post: Post) {
    super('EARLIER_VERSION_PUBLISHED');
    this.name = 'EarlierVersionPublished';
  }
}

/** Whether the service's post is the content that was sent, not an earlier version of it. */
function madeFrom(post: Post, input: PublishInput, media: readonly MediaAsset[]): boolean {
  if ((post.body ?? '').trim() !== input.body.trim() || post.visibility !== input.visibility) {
    return false;
  }
  if (input.mode === 'poll') {
    const options = post.poll?.options.map((option) => option.text) ?? [];
    return JSON.stringify(options) === JSON.stringify(filledOptions(input.options));
  }
  return (
    JSON.stringify(post.media.map((item) => item.id)) ===
    JSON.stringify(media.map((item) => item.id))
  );
}

export interface PublishDependencies {
  readonly prepareVideoUpload: typeof prepareVideoUpload;
  readonly createVideoUpload: typeof createVideoUpload;
  readonly putVideoUpload: typeof putVideoUpload;
  readonly completeVideoUpload: typeof completeVideoUpload;
  readonly uploadMedia: typeof uploadMedia;
  readonly deleteMedia: typeof deleteMedia;
  readonly createPost: typeof createPost;
  /** A new nonce for each video upload ticket. */
  readonly newNonce: () => string;
}

const SERVICE: PublishDependencies = {
  prepareVideoUpload,
  createVideoUpload,
  putVideoUpload,
  completeVideoUpload,
  uploadMedia,
  deleteMedia,
  createPost,
  newNonce: randomUuid,
};

async function uploadAll(
  input: PublishInput,
  service: PublishDependencies,
  carried: ReadonlyMap<File, MediaAsset>,
  uploads: Map<File, MediaAsset>,
  uploadedAnew: (id: string) => void,
): Promise<MediaAsset[]> {
  const [first] = input.files;
  if (input.files.length === 1 && first !== undefined && isVideoFile(first)) {
    const reused = carried.get(first);
    if (reused !== undefined) {
      uploads.set(first, reused);
      return [reused];
    }
    const prepared = await service.prepareVideoUpload(first);
    const ticket = await service.createVideoUpload({
      clientNonce: service.newNonce(),
      byteSize: first.size,
      durationMs: prepared.durationMs,
      width: prepared.width,
      height: prepared.height,
    });
    uploadedAnew(ticket.assetId);
    // With options, a lost connection reads as the Uzbek network text.
    await service.putVideoUpload(ticket, first, {});
    const asset = await service.completeVideoUpload(ticket.assetId, prepared.poster, prepared);
    uploadedAnew(asset.id);
    uploads.set(first, asset);
    return [asset];
  }
  const media: MediaAsset[] = [];
  for (const file of input.files) {
    let asset = carried.get(file);
    if (asset === undefined) {
      asset = await service.uploadMedia(file);
      uploadedAnew(asset.id);
    }
    uploads.set(file, asset);
    media.push(asset);
  }
  return media;
}

/**
 * Publishes what the composer holds under its content's nonce. When the post request itself
 * fails without a refusal (a lost connection, a time-out, a 5xx a gateway may have sent for a post
 * the service stored) the post may exist after all, so its media are carried on to the retry. A failure deletes only what this attempt uploaded itself:
 * what an unanswered attempt carried may be in the post, whatever a later attempt is answered.
 */
export async function publishPost(
  input: PublishInput,
  service: PublishDependencies = SERVICE,
): Promise<Post> {
  const sent = input.post.attemptWith(input);
  // After an unknown outcome the next content goes under that attempt's nonce: the service makes
  // it, or answers with the post the attempt made.
  const nonce = input.post.nonceFor(sent);
  const create = async (post: Parameters<typeof service.createPost>[0], media: MediaAsset[]) => {
    let made: Post;
    try {
      made = await service.createPost(post, nonce);
    } catch (failure) {
      if (refusedByService(failure)) input.post.settle();
      else input.post.unsettle(nonce);
      throw failure;
    }
    input.post.settle();
    if (nonce !== sent.nonce && !madeFrom(made, input, media)) {
      throw new EarlierVersionPublished(made);
    }
    return made;
  };
  if (input.mode === 'poll') {
    return create(
      {
        body: input.body.trim(),
        visibility: input.visibility,
        poll: {
          options: filledOptions(input.options),
          allowsMultipleAnswers: input.allowsMultipleAnswers,
          isAnonymous: input.isAnonymous,
          durationSeconds: input.durationSeconds,
        },
      },
      [],
    );
  }
  const uploads = new Map<File, MediaAsset>();
  const uploadedAnew = new Set<string>();
  const cleanUp = async () => {
    await Promise.all(
      [...uploadedAnew].map((id) => service.deleteMedia(id).catch(() => undefined)),
    );
  };
  let media: MediaAsset[];
  try {
    media = await uploadAll(input, service, sent.carried, uploads, (id) => {
      uploadedAnew.add(id);
    });
  } catch (failure) {
    await cleanUp();
    throw failure;
  }
  try {
    return await create({ body: input.body, media, visibility: input.visibility }, media);
  } catch (failure) {
    if (refusedByService(failure)) await cleanUp();
    // Carried on: the post may hold them, or the correction publishes them next.
    else for (const [file, asset] of uploads) sent.carried.set(file, asset);
    throw failure;
  }
}
