// The stand-in's media files: small real pictures, clips and voice recordings made with Debian's
// ffmpeg, and a one-page PDF, written once into a git-ignored directory and reused while this
// file is unchanged. `node --import tsx e2e/stand-in/media-files.ts` makes them.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const MEDIA_DIR = fileURLToPath(new URL('./media-files/', import.meta.url));
const STAMP = '.made-by';

export interface MediaFile {
  readonly name: string;
  readonly type: string;
  /** ffmpeg arguments after the inputs' defaults; none for files written here. */
  readonly ffmpeg?: readonly string[];
}

const CLIP = [
  '-f',
  'lavfi',
  '-i',
  'testsrc2=s=320x180:r=25:d=2',
  '-f',
  'lavfi',
  '-i',
  'sine=f=440:d=2',
];
const TONE = ['-f', 'lavfi', '-i', 'sine=f=330:d=2'];
const picture = (colour: string, size: string) => [
  '-f',
  'lavfi',
  '-i',
  `testsrc2=s=${size}:d=1,hue=h=${colour}`,
  '-frames:v',
  '1',
];

/** Every file the stand-in serves under /media/, with its exact Content-Type. */
export const MEDIA_FILES: readonly MediaFile[] = [
  ...[1, 2, 3, 4, 5].flatMap((n): MediaFile[] => {
    const png = n % 2 === 1;
    return [
      {
        name: `album-${n}.${png ? 'png' : 'jpg'}`,
        type: png ? 'image/png' : 'image/jpeg',
        ffmpeg: picture(String(n * 60), '640x480'),
      },
      {
        name: `album-${n}-thumb.jpg`,
        type: 'image/jpeg',
        ffmpeg: picture(String(n * 60), '160x120'),
      },
    ];
  }),
  {
    name: 'clip.mp4',
    type: 'video/mp4',
    ffmpeg: [
      ...CLIP,
      '-c:v',
      'libx264',
      '-pix_fmt',
      'yuv420p',
      '-g',
      '10',
      '-c:a',
      'aac',
      '-b:a',
      '64k',
      '-movflags',
      '+faststart',
    ],
  },
  {
    name: 'clip.webm',
    type: 'video/webm',
    ffmpeg: [
      ...CLIP,
      '-c:v',
      'libvpx-vp9',
      '-b:v',
      '150k',
      '-deadline',
      'realtime',
      '-cpu-used',
      '8',
      '-g',
      '10',
      '-c:a',
      'libopus',
    ],
  },
  { name: 'clip-poster.jpg', type: 'image/jpeg', ffmpeg: picture('0', '320x180') },
  { name: 'voice.m4a', type: 'audio/mp4', ffmpeg: [...TONE, '-c:a', 'aac', '-b:a', '48k'] },
  { name: 'voice.ogg', type: 'audio/ogg', ffmpeg: [...TONE, '-c:a', 'libopus', '-b:a', '32k'] },
  { name: 'hujjat.pdf', type: 'application/pdf' },
];

/** A valid one-page PDF saying `text`. */
export function onePagePdf(text: string): Buffer {
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
  ];
  const stream = `BT /F1 18 Tf 30 100 Td (${text}) Tj ET`;
  objects.push(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
  objects.push('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  let pdf = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((body, index) => {
    offsets.push(pdf.length);
    pdf += `${index + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += `${String(offset).padStart(10, '0')} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(pdf, 'latin1');
}

async function recipeHash(): Promise<string> {
  const source = await readFile(fileURLToPath(import.meta.url));
  return createHash('sha256').update(source).digest('hex');
}

/** Makes the files unless the directory already holds this recipe's. */
export async function makeMediaFiles(): Promise<void> {
  const hash = await recipeHash();
  const stamp = await readFile(`${MEDIA_DIR}${STAMP}`, 'utf8').catch(() => '');
  if (stamp === hash) return;
  await rm(MEDIA_DIR, { recursive: true, force: true });
  await mkdir(MEDIA_DIR, { recursive: true });
  await Promise.all(
    MEDIA_FILES.map(async (file) => {
      const target = `${MEDIA_DIR}${file.name}`;
      if (file.ffmpeg === undefined) {
        await writeFile(target, onePagePdf('Tavlo hujjati'));
        return;
      }
      // Written under a temporary name, so a stopped run leaves no half file behind.
      const part = `${MEDIA_DIR}.part-${file.name}`;
      const format = file.name.split('.').pop() ?? '';
      await run('ffmpeg', ['-v', 'error', '-y', ...file.ffmpeg, '-f', muxer(format), part]);
      await rename(part, target);
    }),
  );
  await writeFile(`${MEDIA_DIR}${STAMP}`, hash);
}

function muxer(extension: string): string {
  switch (extension) {
    case 'png':
    case 'jpg':
      return 'image2';
    case 'm4a':
      return 'ipod';
    case 'ogg':
      return 'ogg';
    default:
      return extension;
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  await makeMediaFiles();
  console.log(`stand-in media: ${MEDIA_DIR}`);
}
