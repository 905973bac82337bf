// Publishing a post: the uploads in order (or the three video steps), then the post itself. Media
// of a failed publish are given back to the service so no orphan stays behind.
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
  /**
   * The post's idempotency key: one per post being composed, the same for every attempt, so a
   * retry after a lost answer gets the post that was made instead of a second one.
   */
  readonly clientNonce: string;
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
  remember: (id: string) => void,
): Promise<MediaAsset[]> {
  const [first] = input.files;
  if (input.files.length === 1 && first !== undefined && isVideoFile(first)) {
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
    return [asset];
  }
  const uploaded: MediaAsset[] = [];
  for (const file of input.files) {
    const asset = await service.uploadMedia(file);
    remember(asset.id);
    uploaded.push(asset);
  }
  return uploaded;
}

/**
 * Publishes what the composer holds under the post's nonce. When the post request
 * itself fails without an answer (a lost connection, a time-out) the post may exist after all,
 * so its media are kept; they are deleted after any answered failure.
 */
export async function publishPost(
  input: PublishInput,
  service: PublishDependencies = SERVICE,
): Promise<Post> {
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
      input.clientNonce,
    );
  }
  const mediaIds = new Set<string>();
  const remember = (id: string) => {
    mediaIds.add(id);
  };
  const cleanUp = () =>
    Promise.all([...mediaIds].map((id) => service.deleteMedia(id).catch(() => undefined)));
  let media: MediaAsset[];
  try {
    media = await uploadAll(input, service, remember);
  } catch (failure) {
    await cleanUp();
    throw failure;
  }
  try {
    return await service.createPost(
      { body: input.body, media, visibility: input.visibility },
      input.clientNonce,
    );
  } catch (failure) {
    if (serviceRefused(failure)) await cleanUp();
    throw failure;
  }
}
