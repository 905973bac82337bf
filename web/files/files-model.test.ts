// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fileTileDate, isOpenableFileUrl, mediaKindLabel } from './files-model';

describe('mediaKindLabel', () => {
  it.each([
    ['IMAGE', 'image/png', 'Rasm'],
    ['VIDEO', 'video/mp4', 'Video'],
    ['AUDIO', 'audio/ogg', 'Audio'],
    ['DOCUMENT', 'application/pdf', 'PDF'],
    ['FILE', 'application/vnd.ms-excel', 'VND.MS-EXCEL'],
    ['FILE', 'octet', 'Fayl'],
    ['FILE', 'text/', 'Fayl'],
    ['image', 'image/png', 'PNG'],
  ])('%s of type %s is labelled %s', (kind, mimeType, label) => {
    expect(mediaKindLabel({ kind, mimeType })).toBe(label);
  });
});

describe('fileTileDate', () => {
  it.each([
    ['2026-03-05T10:00:00', '05 Mar 2026'],
    ['2025-12-31T23:59:00', '31 Dec 2025'],
    ['yesterday', ''],
    ['', ''],
  ])('%j shows %j', (at, shown) => {
    expect(fileTileDate(at)).toBe(shown);
  });
});

describe('isOpenableFileUrl', () => {
  it.each([
    ['https://cdn.tavlo.uz/f/hujjat.pdf', true],
    ['http://localhost:4000/media/voice.ogg', true],
    ['HTTPS://cdn.tavlo.uz/a.png', true],
    ['file:///etc/passwd', false],
    ['javascript:alert(1)', false],
    ['smb://server/share', false],
    ['/media/relative.pdf', false],
    ['not a url', false],
  ])('%s: %s', (url, openable) => {
    expect(isOpenableFileUrl(url)).toBe(openable);
  });
});
