// The composer's rules as plain functions: what may be published, and which chosen files stay.
import { isVideoFile } from '../../composer';

export type ComposerMode = 'post' | 'media' | 'poll';

export const BODY_MAX_LENGTH = 5000;
export const POLL_OPTION_MAX_LENGTH = 100;
export const POLL_OPTIONS_MIN = 2;
export const POLL_OPTIONS_MAX = 10;
export const PHOTOS_MAX = 10;
/** The largest video a post takes: what the upload ticket accepts. */
export const VIDEO_UPLOAD_MAX_BYTES = 64 * 1024 * 1024;

export const ONE_VIDEO_OR_PHOTOS_TEXT = "Bitta postga bitta video yoki 10 tagacha rasm qo'shing";
export const VIDEO_TOO_LARGE_TEXT = 'Video hajmi 64 MB dan oshmasligi kerak';

export interface ComposerContent {
  readonly mode: ComposerMode;
  readonly body: string;
  readonly fileCount: number;
  readonly options: readonly string[];
}

/** The trimmed, non-empty options in their order. */
export function filledOptions(options: readonly string[]): string[] {
  return options.map((option) => option.trim()).filter((option) => option !== '');
}

/** Whether two filled options are the same text ignoring letter case. */
export function hasRepeatedOptions(options: readonly string[]): boolean {
  const seen = new Set<string>();
  for (const option of filledOptions(options)) {
    const key = option.toLocaleLowerCase();
    if (seen.has(key)) return true;
    seen.add(key);
  }
  return false;
}

export function isPublishable({ mode, body, fileCount, options }: ComposerContent): boolean {
  switch (mode) {
    case 'post':
      return body.trim() !== '';
    case 'media':
      return fileCount > 0;
    case 'poll':
      return (
        body.trim() !== '' &&
        filledOptions(options).length >= POLL_OPTIONS_MIN &&
        !hasRepeatedOptions(options)
      );
  }
}

type ChosenFile = Pick<File, 'name' | 'type' | 'size'>;

export type FileChoice<T> =
  | { readonly files: readonly T[] }
  | { readonly refused: typeof ONE_VIDEO_OR_PHOTOS_TEXT | typeof VIDEO_TOO_LARGE_TEXT };

/**
 * The list after adding `added` to `chosen`: one video alone, or up to ten images; anything else is
 * refused (and the list stays) or, for files that are neither, dropped.
 */
export function addFiles<T extends ChosenFile>(
  chosen: readonly T[],
  added: readonly T[],
): FileChoice<T> {
  const all = [...chosen, ...added];
  const videos = all.filter((file) => isVideoFile(file));
  const video = videos[0];
  if (video !== undefined) {
    if (all.length > 1) return { refused: ONE_VIDEO_OR_PHOTOS_TEXT };
    if (video.size > VIDEO_UPLOAD_MAX_BYTES) return { refused: VIDEO_TOO_LARGE_TEXT };
    return { files: [video] };
  }
  return { files: all.filter((file) => file.type.startsWith('image/')).slice(0, PHOTOS_MAX) };
}

export interface DurationChoice {
  readonly label: string;
  /** Empty for no limit; else the seconds sent. */
  readonly value: '' | '86400' | '259200' | '604800';
}

export const DURATION_CHOICES: readonly DurationChoice[] = [
  { label: 'Muddatsiz', value: '' },
  { label: '1 kun', value: '86400' },
  { label: '3 kun', value: '259200' },
  { label: '1 hafta', value: '604800' },
];
