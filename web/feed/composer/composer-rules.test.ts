// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  addFiles,
  hasRepeatedOptions,
  isPublishable,
  ONE_VIDEO_OR_PHOTOS_TEXT,
  VIDEO_TOO_LARGE_TEXT,
  type ComposerContent,
} from './composer-rules';

const MIB = 1024 * 1024;
const image = (n: number) => ({ name: `rasm-${String(n)}.jpg`, type: 'image/jpeg', size: 1000 });
const video = (size = 5 * MIB) => ({ name: 'klip.mp4', type: 'video/mp4', size });
const pdf = { name: 'hujjat.pdf', type: 'application/pdf', size: 100 };

describe('isPublishable', () => {
  const base: ComposerContent = { mode: 'post', body: '', fileCount: 0, options: ['', ''] };
  it.each<[string, Partial<ComposerContent>, boolean]>([
    ['post: empty body', { body: '' }, false],
    ['post: only blanks', { body: '  \n ' }, false],
    ['post: text', { body: 'Salom' }, true],
    ['post: files do not count', { fileCount: 2 }, false],
    ['media: no files', { mode: 'media', body: 'Salom' }, false],
    ['media: a file without a body', { mode: 'media', fileCount: 1 }, true],
    ['poll: no question', { mode: 'poll', options: ['Ha', "Yo'q"] }, false],
    ['poll: one filled option', { mode: 'poll', body: 'Qaysi?', options: ['Ha', ' '] }, false],
    ['poll: two options', { mode: 'poll', body: 'Qaysi?', options: ['Ha', "Yo'q"] }, true],
    [
      'poll: an empty third field is ignored',
      { mode: 'poll', body: 'Qaysi?', options: ['Ha', "Yo'q", ''] },
      true,
    ],
    [
      'poll: options differing only in case repeat',
      { mode: 'poll', body: 'Qaysi?', options: ['Osh', ' OSH '] },
      false,
    ],
  ])('%s', (_name, change, expected) => {
    expect(isPublishable({ ...base, ...change })).toBe(expected);
  });
});

describe('hasRepeatedOptions', () => {
  it.each([
    [['Osh', 'Somsa'], false],
    [['Osh', 'osh'], true],
    [['', ''], false],
    [['Ilk', 'ILK', ''], true],
  ])('%j → %s', (options, expected) => {
    expect(hasRepeatedOptions(options)).toBe(expected);
  });
});

describe('addFiles', () => {
  it('keeps the first ten of twelve images', () => {
    const twelve = Array.from({ length: 12 }, (_, n) => image(n));
    const choice = addFiles([], twelve);
    expect(choice).toEqual({ files: twelve.slice(0, 10) });
  });

  it('drops files that are neither images nor videos', () => {
    expect(addFiles([image(1)], [pdf])).toEqual({ files: [image(1)] });
  });

  it.each([
    ['a video beside chosen photos', [image(1)], [video()], ONE_VIDEO_OR_PHOTOS_TEXT],
    ['two videos', [], [video(), video()], ONE_VIDEO_OR_PHOTOS_TEXT],
    ['a photo beside a chosen video', [video()], [image(1)], ONE_VIDEO_OR_PHOTOS_TEXT],
    ['a video of 65 MiB', [], [video(65 * MIB)], VIDEO_TOO_LARGE_TEXT],
  ])('refuses %s', (_name, chosen, added, text) => {
    expect(addFiles(chosen, added)).toEqual({ refused: text });
  });

  it('takes one video of exactly 64 MiB', () => {
    const clip = video(64 * MIB);
    expect(addFiles([], [clip])).toEqual({ files: [clip] });
  });
});
