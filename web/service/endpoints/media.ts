// Uploads: files through the API, videos by ticket straight to the storage URL.

import { z } from 'zod';
import { UPLOAD_CANCELLED_TEXT } from '../api-error';
import { apiRequest, apiUpload, type UploadOptions } from '../http';
import { settleDelete } from '../write-outcome';
import { uploadTimeLimitMs, withTimeLimit } from '../time-limit';
import {
  MediaAssetSchema,
  VideoUploadTicketSchema,
  type MediaAsset,
  type VideoUploadTicket,
} from '../types';
import { apiPath } from './path';

export async function uploadMedia(file: File, options?: UploadOptions): Promise<MediaAsset> {
  const form = new FormData();
  form.append('file', file, file.name);
  return apiUpload('/media/uploads', form, MediaAssetSchema, options);
}

export interface VideoUploadRequest {
  /** A new UUID for every upload. */
  readonly clientNonce: string;
  readonly byteSize: number;
  readonly durationMs: number;
  readonly width: number;
  readonly height: number;
}

export async function createVideoUpload(request: VideoUploadRequest): Promise<VideoUploadTicket> {
  return apiRequest('/media/video-uploads', {
    method: 'POST',
    body: {
      clientNonce: request.clientNonce,
      byteSize: request.byteSize,
      durationMs: request.durationMs,
      width: request.width,
      height: request.height,
    },
    schema: VideoUploadTicketSchema,
  });
}

export const VIDEO_CONTENT_TYPE = 'video/mp4';
export const VIDEO_UPLOAD_NETWORK_TEXT = 'Video yuklanmadi. Internetni tekshiring.';

export function videoUploadFailedText(status: number): string {
  return `Video yuklanmadi (${status})`;
}

function isSuccess(status: number): boolean {
  return status >= 200 && status <= 299;
}

function putWithProgress(
  url: string,
  file: Blob,
  { onProgress, signal }: UploadOptions,
): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted === true) {
      reject(new Error(UPLOAD_CANCELLED_TEXT));
      return;
    }
    const request = new XMLHttpRequest();
    const abort = () => {
      request.abort();
    };
    request.open('PUT', url);
    request.timeout = uploadTimeLimitMs(file.size);
    request.setRequestHeader('Content-Type', VIDEO_CONTENT_TYPE);
    if (onProgress) {
      request.upload.addEventListener('progress', (event) => {
        if (event.lengthComputable) onProgress(event.loaded, event.total);
      });
    }
    request.addEventListener('load', () => {
      if (isSuccess(request.status)) resolve();
      else reject(new Error(videoUploadFailedText(request.status)));
    });
    request.addEventListener('error', () => {
      reject(new Error(VIDEO_UPLOAD_NETWORK_TEXT));
    });
    request.addEventListener('timeout', () => {
      reject(new Error(VIDEO_UPLOAD_NETWORK_TEXT));
    });
    request.addEventListener('abort', () => {
      reject(new Error(UPLOAD_CANCELLED_TEXT));
    });
    request.addEventListener('loadend', () => {
      signal?.removeEventListener('abort', abort);
    });
    signal?.addEventListener('abort', abort, { once: true });
    request.send(file);
  });
}

/**
 * Puts the video bytes to the ticket's URL, which carries its own authority: no bearer token,
 * and the bytes never pass through the API. Fails with plain errors, not ApiError.
 */
export async function putVideoUpload(
  ticket: Pick<VideoUploadTicket, 'uploadUrl'>,
  file: Blob,
  options?: UploadOptions,
): Promise<void> {
  if (options) {
    await putWithProgress(ticket.uploadUrl, file, options);
    return;
  }
  let status: number;
  try {
    status = await withTimeLimit(uploadTimeLimitMs(file.size), undefined, async (signal) => {
      const response = await fetch(ticket.uploadUrl, {
        method: 'PUT',
        headers: { 'Content-Type': VIDEO_CONTENT_TYPE },
        body: file,
        signal,
      });
      return response.status;
    });
  } catch (failure: unknown) {
    throw new Error(VIDEO_UPLOAD_NETWORK_TEXT, { cause: failure });
  }
  if (!isSuccess(status)) throw new Error(videoUploadFailedText(status));
}

export interface PreparedVideo {
  readonly durationMs: number;
  readonly width: number;
  readonly height: number;
}

export const POSTER_FILE_NAME = 'poster.jpg';

export async function completeVideoUpload(
  assetId: string,
  poster: Blob,
  prepared: PreparedVideo,
  options?: UploadOptions,
): Promise<MediaAsset> {
  const form = new FormData();
  form.append('poster', poster, POSTER_FILE_NAME);
  form.append('durationMs', String(prepared.durationMs));
  form.append('width', String(prepared.width));
  form.append('height', String(prepared.height));
  return apiUpload(
    apiPath`/media/video-uploads/${assetId}/complete`,
    form,
    MediaAssetSchema,
    options,
  );
}

/** An upload already gone was given back by an attempt whose answer was lost. */
export async function deleteMedia(mediaId: string): Promise<{ deleted: true }> {
  return settleDelete(
    () =>
      apiRequest(apiPath`/media/${mediaId}`, {
        method: 'DELETE',
        schema: z.object({ deleted: z.literal(true) }),
      }),
    { deleted: true } as const,
  );
}
