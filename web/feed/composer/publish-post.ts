// Publishing a post: the uploads in order (or the three video steps), then the post itself. Media
// of a failed publish are given back to the service so no orphan stays behind; media a post may
// hold after a lost answer are kept and reused by the retry.
import { isVideoFile, prepareVideoUpload } from '../../composer';
import { ApiError } from '../../service/api-error';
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

/**
 * One post being composed, across its publish attempts. Its nonce belongs to one content: a retry
 * of the same post keeps it, so an attempt whose answer was lost gets the post that was made
 * instead of a second one, while a changed post gets a new nonce (the service would answer it
 * with the earlier post). The uploads of an attempt whose post went unanswered are kept for the
 * retry of that same post, which reuses them rather than sending the user's files again.
 */
export class ComposedPost {
  private nonce: string;
  // The content last sent with the nonce; null while it was never sent.
  private sentWith: string | null = null;
  private readonly fileKeys = new WeakMap<File, number>();
  private filesSeen = 0;
  private readonly kept = new Map<File, MediaAsset>();

  constructor(private readonly newNonce: () => string = randomUuid) {
    this.nonce = newNonce();
  }

  /** The nonce of an attempt with this content. */
  nonceFor(content: PublishContent): string {
    const sent = JSON.stringify([
      content.mode,
      content.body,
      content.visibility,
      content.options,
      content.allowsMultipleAnswers,
      content.isAnonymous,
      content.durationSeconds,
      content.files.map((file) => this.fileKey(file)),
    ]);
    if (this.sentWith !== null && this.sentWith !== sent) {
      this.nonce = this.newNonce();
      // Another post: what the earlier one may hold stays with it.
      this.kept.clear();
    }
    this.sentWith = sent;
    return this.nonce;
  }

  /** The upload of this file that the post may already hold. */
  uploaded(file: File): MediaAsset | undefined {
    return this.kept.get(file);
  }

  keep(uploads: ReadonlyMap<File, MediaAsset>): void {
    for (const [file, asset] of uploads) this.kept.set(file, asset);
  }

  /** The kept uploads were given back to the service. */
  forget(): void {
    this.kept.clear();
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

const FIRST_ERROR_STATUS = 400;

/**
 * Whether the service answered with an error, so the post surely does not exist. No answer, or a
 * success the client could not read, leaves it possible that it does.
 */
function serviceRefused(failure: unknown): boolean {
  return failure instanceof ApiError && failure.status >= FIRST_ERROR_STATUS;
}

async function uploadAll(
  input: PublishInput,
  service: PublishDependencies,
  uploads: Map<File, MediaAsset>,
  remember: (id: string) => void,
): Promise<MediaAsset[]> {
  const [first] = input.files;
  if (input.files.length === 1 && first !== undefined && isVideoFile(first)) {
    const reused = input.post.uploaded(first);
    if (reused !== undefined) {
      remember(reused.id);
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
    remember(ticket.assetId);
    // With options, a lost connection reads as the Uzbek network text.
    await service.putVideoUpload(ticket, first, {});
    const asset = await service.completeVideoUpload(ticket.assetId, prepared.poster, prepared);
    remember(asset.id);
    uploads.set(first, asset);
    return [asset];
  }
  const uploaded: MediaAsset[] = [];
  for (const file of input.files) {
    const asset = input.post.uploaded(file) ?? (await service.uploadMedia(file));
    remember(asset.id);
    uploads.set(file, asset);
    uploaded.push(asset);
  }
  return uploaded;
}

/**
 * Publishes what the composer holds under the post's nonce. When the post request
 * itself fails without an answer (a lost connection, a time-out) the post may exist after all,
 * so its media are kept for the retry; they are deleted after any answered failure.
 */
export async function publishPost(
  input: PublishInput,
  service: PublishDependencies = SERVICE,
): Promise<Post> {
  const clientNonce = input.post.nonceFor(input);
  if (input.mode === 'poll') {
    return service.createPost(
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
      clientNonce,
    );
  }
  const uploads = new Map<File, MediaAsset>();
  const mediaIds = new Set<string>();
  const remember = (id: string) => {
    mediaIds.add(id);
  };
  const cleanUp = async () => {
    input.post.forget();
    await Promise.all([...mediaIds].map((id) => service.deleteMedia(id).catch(() => undefined)));
  };
  let media: MediaAsset[];
  try {
    media = await uploadAll(input, service, uploads, remember);
  } catch (failure) {
    await cleanUp();
    throw failure;
  }
  try {
    return await service.createPost(
      { body: input.body, media, visibility: input.visibility },
      clientNonce,
    );
  } catch (failure) {
    if (serviceRefused(failure)) await cleanUp();
    else input.post.keep(uploads);
    throw failure;
  }
}
