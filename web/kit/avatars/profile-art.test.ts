// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  PROFILE_ART_IMAGES,
  PROFILE_ART_LABELS,
  profileArtLabel,
  profileArtUrl,
} from './profile-art';

// Tests run from the repository root.
const artDir = join(process.cwd(), 'web/assets/profile-art');

describe('profileArtUrl', () => {
  it('finds the picture of a known name', () => {
    expect(profileArtUrl('sun')).toMatch(/sun\.png/);
  });

  it.each([
    ['a capital letter', 'Sun'],
    ['a digit', 'sun2'],
    ['a hyphen', 'sun-set'],
    ['a path separator', '../sun'],
    ['a slash', 'sun/'],
    ['an empty name', ''],
    ['no name', null],
    ['an unknown word', 'volcano'],
    ['an inherited object key', 'constructor'],
  ])('gives nothing for %s', (_, name) => {
    expect(profileArtUrl(name)).toBeNull();
  });
});

describe('profileArtLabel', () => {
  it.each([
    ['sun', 'Quyosh'],
    ['heartbroken', 'Yuragi singan'],
    ['night-sky', 'Night-Sky'],
    ['night_sky', 'Night_Sky'],
    ['a--b', 'A--B'],
    ['constructor', 'Constructor'],
  ])('labels %j as %j', (name, label) => {
    expect(profileArtLabel(name)).toBe(label);
  });
});

// Reads the size and colour type from a PNG's header chunk.
function pngHeader(file: string) {
  const bytes = readFileSync(file);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), colorType: bytes[25] };
}

describe('profile art pictures', () => {
  it('has one RGBA picture at the expected size for every labelled name and no other', () => {
    const files = readdirSync(artDir).filter((file) => file.endsWith('.png'));
    expect(files.map((file) => file.slice(0, -4)).sort()).toEqual(
      [...PROFILE_ART_LABELS.keys()].sort(),
    );
    expect(PROFILE_ART_LABELS.size).toBe(76);
    expect(PROFILE_ART_IMAGES.size).toBe(76);

    const larger: Record<string, [number, number]> = {
      bloom: [256, 256],
      bouquet: [256, 266],
      rose: [256, 266],
      tulip: [256, 266],
    };
    for (const file of files) {
      const name = file.slice(0, -4);
      const [width, height] = larger[name] ?? [144, 144];
      expect(pngHeader(join(artDir, file)), name).toEqual({ width, height, colorType: 6 });
    }
  });
});
