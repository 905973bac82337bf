import { z } from 'zod';
import {
  closedObject,
  nonEmptyText,
  nonNegativeInteger,
  nonNegativeNumber,
  openObject,
  positiveInteger,
  url,
  utcTime,
} from '../schema/notation';

/** An uploaded file as the service keeps it. */
export const MediaAssetSchema = openObject({
  id: z.string(),
  /** Compared with "IMAGE", "VIDEO" and "AUDIO"; other kinds pass through. */
  kind: z.string(),
  status: z.string().optional(),
  url: url().nullable(),
  thumbUrl: url().nullable(),
  microUrl: url().nullable().optional(),
  blurhash: z.string().nullable().optional(),
  dominantColor: z.string().nullable().optional(),
  mimeType: z.string(),
  byteSize: nonNegativeNumber.optional(),
  width: z.number().nullable(),
  height: z.number().nullable(),
  durationMs: z.number().nullable(),
  waveform: z.array(z.number()).optional(),
  aspectRatio: z.number().nullable().optional(),
  order: nonNegativeInteger.optional(),
});
export type MediaAsset = z.infer<typeof MediaAssetSchema>;

/** The answer of a video-upload request. */
export const VideoUploadTicketSchema = closedObject({
  assetId: nonEmptyText,
  /** Where the bytes are put; outside the API. */
  uploadUrl: url(),
  expiresAt: utcTime,
  maxBytes: positiveInteger,
});
export type VideoUploadTicket = z.infer<typeof VideoUploadTicketSchema>;
