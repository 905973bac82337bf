// One batch of chosen files uploaded one after another: photos and recordings through the API, a
// video by preparation, a ticket, the PUT to storage and the completion. Whatever fails or is
// cancelled, every asset the batch made or reserved is deleted once before the failure is told.
import { UPLOAD_CANCELLED_TEXT } from '../../service/api-error';
import {
  completeVideoUpload,
  createVideoUpload,
  deleteMedia,
  putVideoUpload,
  uploadMedia,
} from '../../service/endpoints';
import type { UploadOptions } from '../../service/http';
import { randomUuid } from '../../service/installation';
import type { MediaAsset } from '../../service/types';
import { isVideoFile } from './file-kinds';
import { prepareVideoUpload } from './prepare-video';

/** The percentage never reaches 100 while a batch runs: the end is its result, not a byte. */
export const UPLOAD_PROGRESS_MAX = 99;

export interface UploadServices {
  readonly uploadMedia: typeof uploadMedia;
  readonly prepareVideoUpload: typeof prepareVideoUpload;
  readonly createVideoUpload: typeof createVideoUpload;
  readonly putVideoUpload: typeof putVideoUpload;
  readonly completeVideoUpload: typeof completeVideoUpload;
  readonly deleteMedia: typeof deleteMedia;
  readonly newNonce: () => string;
}

export const serviceUploads: UploadServices = {
  uploadMedia,
  prepareVideoUpload,
  createVideoUpload,
  putVideoUpload,
  completeVideoUpload,
  deleteMedia,
  newNonce: randomUuid,
};

/** The whole batch's percentage from the finished bytes and the current file's transfer. */
export function batchPercent(
  doneBytes: number,
  fileSize: number,
  sent: number,
  total: number,
  batchBytes: number,
): number {
  const share = total > 0 ? Math.min(fileSize, (fileSize * sent) / total) : 0;
  const percent = Math.round(((doneBytes + share) * 100) / Math.max(1, batchBytes));
  return Math.min(UPLOAD_PROGRESS_MAX, percent);
}

function throwIfAborted(signal: AbortSignal): void {
  if (signal.aborted) throw new Error(UPLOAD_CANCELLED_TEXT);
}

export async function uploadBatch(
  files: readonly File[],
  signal: AbortSignal,
  onProgress: (percent: number) => void,
  services: UploadServices = serviceUploads,
): Promise<MediaAsset[]> {
  const batchBytes = files.reduce((sum, file) => sum + file.size, 0);
  const assets: MediaAsset[] = [];
  const reserved: string[] = [];
  let done = 0;
  try {
    for (const file of files) {
      throwIfAborted(signal);
      const options: UploadOptions = {
        signal,
        onProgress: (sent, total) => {
          onProgress(batchPercent(done, file.size, sent, total, batchBytes));
        },
      };
      if (!isVideoFile(file)) {
        assets.push(await services.uploadMedia(file, options));
      } else {
        const prepared = await services.prepareVideoUpload(file);
        throwIfAborted(signal);
        const ticket = await services.createVideoUpload({
          clientNonce: services.newNonce(),
          byteSize: prepared.file.size,
          durationMs: prepared.durationMs,
          width: prepared.width,
          height: prepared.height,
        });
        reserved.push(ticket.assetId);
        throwIfAborted(signal);
        await services.putVideoUpload(ticket, prepared.file, options);
        throwIfAborted(signal);
        assets.push(
          await services.completeVideoUpload(ticket.assetId, prepared.poster, prepared, {
            signal,
          }),
        );
      }
      done += file.size;
    }
    throwIfAborted(signal);
    return assets;
  } catch (failure) {
    const ids = new Set([...assets.map((asset) => asset.id), ...reserved]);
    await Promise.allSettled([...ids].map((id) => services.deleteMedia(id)));
    throw failure;
  }
}
