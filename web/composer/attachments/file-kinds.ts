// Which chosen files count as a video, a voice recording or anything attachable: by MIME type,
// else by the name's extension, since some systems hand over files with an empty or generic type.

const VIDEO_TYPES: readonly string[] = ['video/mp4', 'video/quicktime', 'video/x-m4v'];
const VIDEO_EXTENSIONS: readonly string[] = ['mp4', 'mov', 'm4v'];
const AUDIO_EXTENSIONS: readonly string[] = ['m4a'];
const ATTACHABLE_TYPES: readonly string[] = [
  'image/jpeg',
  'image/png',
  'image/webp',
  'image/heic',
  'image/heif',
  'audio/mp4',
  'audio/x-m4a',
];
const ATTACHABLE_EXTENSIONS: readonly string[] = [
  'jpg',
  'jpeg',
  'png',
  'webp',
  'heic',
  'heif',
  'm4a',
];

/** What the file chooser offers. */
export const ATTACHMENT_ACCEPT =
  'image/jpeg,image/png,image/webp,image/heic,audio/mp4,.m4a,video/mp4,video/quicktime,.mov,.m4v';

/** 64 MiB. */
export const VIDEO_UPLOAD_MAX_BYTES = 64 * 1024 * 1024;
/** 3 MiB. */
export const AUDIO_UPLOAD_MAX_BYTES = 3 * 1024 * 1024;
/** 15 MiB, when the service names no limit of its own. */
export const DEFAULT_UPLOAD_MAX_BYTES = 15 * 1024 * 1024;

type FileKindInput = Pick<File, 'name' | 'type'>;

function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function isVideoFile(file: FileKindInput): boolean {
  return VIDEO_TYPES.includes(file.type) || VIDEO_EXTENSIONS.includes(extensionOf(file.name));
}

export function isAudioFile(file: FileKindInput): boolean {
  return file.type.startsWith('audio/') || AUDIO_EXTENSIONS.includes(extensionOf(file.name));
}

export function isAttachableFile(file: FileKindInput): boolean {
  return (
    isVideoFile(file) ||
    ATTACHABLE_TYPES.includes(file.type) ||
    ATTACHABLE_EXTENSIONS.includes(extensionOf(file.name))
  );
}

/** The largest size a file of this kind may have. */
export function uploadLimitFor(file: FileKindInput, maxUploadBytes: number | null): number {
  if (isVideoFile(file)) return VIDEO_UPLOAD_MAX_BYTES;
  if (isAudioFile(file)) return AUDIO_UPLOAD_MAX_BYTES;
  return maxUploadBytes ?? DEFAULT_UPLOAD_MAX_BYTES;
}
