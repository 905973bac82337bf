// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  attachmentRefusal,
  EMPTY_FILE_TEXT,
  fileTooLargeText,
  FULL_LIST_TEXT,
  ONE_VIDEO_TEXT,
  roomLeftText,
  UNSUPPORTED_FILE_TEXT,
  VOICE_ALONE_TEXT,
} from './attachment-checks';
import { isAttachableFile, isAudioFile } from './file-kinds';

const MIB = 1024 * 1024;
const file = (name: string, type: string, size = 1000) => ({ name, type, size });
const photo = (index = 0, size = 1000) => file(`rasm-${String(index)}.jpg`, 'image/jpeg', size);
const photos = (count: number) => Array.from({ length: count }, (_, index) => photo(index));
const video = (size = 1000) => file('klip.mp4', 'video/mp4', size);
const voice = (size = 1000) => file('ovoz.m4a', 'audio/mp4', size);
const attached = (kinds: string[]) => kinds.map((kind) => ({ kind }));

describe('file kinds', () => {
  it.each([
    ['OVOZ.M4A', '', true, true],
    ['ovoz.ogg', 'audio/ogg', true, false],
    ['rasm.HEIF', '', false, true],
    ['rasm.gif', 'image/gif', false, false],
    ['KLIP.MOV', '', false, true],
    ['hujjat.pdf', 'application/pdf', false, false],
    ['nomsiz', 'image/webp', false, true],
  ])('%s (%s): audio %s, attachable %s', (name, type, audio, attachable) => {
    expect(isAudioFile({ name, type })).toBe(audio);
    expect(isAttachableFile({ name, type })).toBe(attachable);
  });
});

describe('the checks before an upload', () => {
  it.each([
    ['11 photos with none attached', photos(11), [], roomLeftText(10)],
    [
      '3 photos with 8 attached',
      photos(3),
      attached(Array<string>(8).fill('IMAGE')),
      roomLeftText(2),
    ],
    [
      'a photo with 10 attached',
      photos(1),
      attached(Array<string>(10).fill('IMAGE')),
      FULL_LIST_TEXT,
    ],
    ['an empty file', [photo(0, 0)], [], EMPTY_FILE_TEXT],
    ['a PDF', [file('hujjat.pdf', 'application/pdf')], [], UNSUPPORTED_FILE_TEXT],
    ['two videos', [video(), video()], [], ONE_VIDEO_TEXT],
    ['a video with one attached', [video()], attached(['VIDEO']), ONE_VIDEO_TEXT],
    ['a photo and a recording', [photo(), voice()], [], VOICE_ALONE_TEXT],
    ['a photo beside an attached recording', [photo()], attached(['AUDIO']), VOICE_ALONE_TEXT],
    ['a photo over 15 MiB', [photo(0, 15 * MIB + 1)], [], fileTooLargeText(15 * MIB)],
    ['a recording over 3 MiB', [voice(3 * MIB + 1)], [], fileTooLargeText(3 * MIB)],
    ['a video over 64 MiB', [video(64 * MIB + 1)], [], fileTooLargeText(64 * MIB)],
    // The first check that fails decides: the empty file before the unknown kind.
    ['an empty PDF', [file('hujjat.pdf', 'application/pdf', 0)], [], EMPTY_FILE_TEXT],
  ])('refuses %s', (_name, files, media, text) => {
    expect(attachmentRefusal(files, media, null)).toBe(text);
  });

  it.each([
    ['10 photos', photos(10), []],
    ['one recording alone', [voice()], []],
    ['a video beside photos', [video(), photo()], attached(['IMAGE'])],
    ['a photo of exactly 15 MiB', [photo(0, 15 * MIB)], []],
  ])('lets %s upload', (_name, files, media) => {
    expect(attachmentRefusal(files, media, null)).toBeNull();
  });

  it("measures photos against the service's own limit when it names one", () => {
    expect(attachmentRefusal([photo(0, 6 * MIB)], [], 5 * MIB)).toBe(fileTooLargeText(5 * MIB));
    expect(fileTooLargeText(5 * MIB)).toBe('Fayl hajmi 5 MB dan oshmasligi kerak.');
  });

  it('gives the exact texts', () => {
    expect(roomLeftText(10)).toBe(
      'Bitta xabarga 10 tagacha fayl biriktirish mumkin. Yana 10 ta fayl tanlang.',
    );
  });
});
