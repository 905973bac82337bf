// The checks a chosen batch of files passes before anything uploads, in the order the first
// failing one decides the text.
import type { MediaAsset } from '../../service/types';
import { COMPOSER_MEDIA_MAX } from '../drafts/composer-records';
import { isAttachableFile, isAudioFile, isVideoFile, uploadLimitFor } from './file-kinds';

export const EMPTY_FILE_TEXT = "Bo'sh faylni biriktirib bo'lmaydi. Boshqa fayl tanlang.";
export const UNSUPPORTED_FILE_TEXT = 'JPEG, PNG, WebP, HEIC, M4A va MP4/MOV fayllarini tanlang.';
export const ONE_VIDEO_TEXT = 'Bitta xabarga faqat bitta video biriktirish mumkin.';
export const VOICE_ALONE_TEXT = "Ovozli xabar bitta audio yozuvdan iborat bo'lishi kerak.";
export const FULL_LIST_TEXT =
  '10 ta fayl biriktirilgan. Yangi fayl uchun avval ulardan birini olib tashlang.';

export function roomLeftText(room: number): string {
  return `Bitta xabarga 10 tagacha fayl biriktirish mumkin. Yana ${String(room)} ta fayl tanlang.`;
}

export function fileTooLargeText(limitBytes: number): string {
  return `Fayl hajmi ${String(Math.round(limitBytes / (1024 * 1024)))} MB dan oshmasligi kerak.`;
}

type CheckedFile = Pick<File, 'name' | 'type' | 'size'>;

/** The refusal text for adding `files` to `attached`, or null when the batch may upload. */
export function attachmentRefusal(
  files: readonly CheckedFile[],
  attached: readonly Pick<MediaAsset, 'kind'>[],
  maxUploadBytes: number | null,
): string | null {
  const room = COMPOSER_MEDIA_MAX - attached.length;
  if (files.length > room) return room > 0 ? roomLeftText(room) : FULL_LIST_TEXT;
  if (files.some((file) => file.size === 0)) return EMPTY_FILE_TEXT;
  if (files.some((file) => !isAttachableFile(file))) return UNSUPPORTED_FILE_TEXT;
  const videos =
    attached.filter((asset) => asset.kind === 'VIDEO').length + files.filter(isVideoFile).length;
  if (videos > 1) return ONE_VIDEO_TEXT;
  const hasAudio =
    attached.some((asset) => asset.kind === 'AUDIO') || files.some((file) => isAudioFile(file));
  if (hasAudio && attached.length + files.length > 1) return VOICE_ALONE_TEXT;
  const tooLarge = files.find((file) => file.size > uploadLimitFor(file, maxUploadBytes));
  if (tooLarge !== undefined) return fileTooLargeText(uploadLimitFor(tooLarge, maxUploadBytes));
  return null;
}
