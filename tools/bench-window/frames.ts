// Frames grabbed from a real X window with xwd, decoded into RGBA for the detectors.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import jsQR from 'jsqr';

const run = promisify(execFile);

export interface Frame {
  readonly width: number;
  readonly height: number;
  /** RGBA, row after row. */
  readonly pixels: Uint8ClampedArray;
}

const XWD_HEADER_FIELDS = 25;
const XWD_COLOR_SIZE = 12;
const LSB_FIRST = 0;

// The XWD header is 25 big-endian 32-bit fields; we only need a few.
const field = (data: Buffer, index: number) => data.readUInt32BE(index * 4);

function maskShift(mask: number): number {
  let shift = 0;
  while (shift < 32 && ((mask >>> shift) & 1) === 0) shift += 1;
  return shift;
}

export function decodeXwd(data: Buffer): Frame {
  if (data.length < XWD_HEADER_FIELDS * 4) throw new Error('xwd: short header');
  const headerSize = field(data, 0);
  const width = field(data, 4);
  const height = field(data, 5);
  const byteOrder = field(data, 7);
  const bitsPerPixel = field(data, 11);
  const bytesPerLine = field(data, 12);
  const masks = [field(data, 14), field(data, 15), field(data, 16)];
  const colors = field(data, 19);
  if (bitsPerPixel !== 32) throw new Error(`xwd: ${bitsPerPixel} bits per pixel is not handled`);
  const start = headerSize + colors * XWD_COLOR_SIZE;
  if (data.length < start + bytesPerLine * height) throw new Error('xwd: short image');
  const shifts = masks.map(maskShift);
  const pixels = new Uint8ClampedArray(width * height * 4);
  const words = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const littleEndian = byteOrder === LSB_FIRST;
  const [red = 0, green = 0, blue = 0] = masks;
  const [redShift = 0, greenShift = 0, blueShift = 0] = shifts;
  let out = 0;
  for (let y = 0; y < height; y += 1) {
    const row = start + y * bytesPerLine;
    for (let x = 0; x < width; x += 1) {
      const value = words.getUint32(row + x * 4, littleEndian);
      pixels[out] = (value & red) >>> redShift;
      pixels[out + 1] = (value & green) >>> greenShift;
      pixels[out + 2] = (value & blue) >>> blueShift;
      pixels[out + 3] = 255;
      out += 4;
    }
  }
  return { width, height, pixels };
}

/** The window's current picture, or null while it cannot be grabbed (not mapped yet, gone). */
export async function grabWindow(windowId: string): Promise<Frame | null> {
  try {
    const { stdout } = await run('xwd', ['-silent', '-id', windowId], {
      encoding: 'buffer',
      maxBuffer: 64 * 1024 * 1024,
    });
    return decodeXwd(stdout);
  } catch {
    return null;
  }
}

// Share of pixels that must differ from the most common colour for a frame to count as drawn:
// a bare window is one flat colour.
const NON_BLANK_SHARE = 0.005;

// Every third pixel is plenty to tell a drawn frame from a flat one.
const NON_BLANK_STRIDE = 3;

/** Whether the frame shows anything but one flat colour. */
export function isNonBlank(frame: Frame): boolean {
  const counts = new Map<number, number>();
  const { pixels } = frame;
  for (let at = 0; at < pixels.length; at += 4 * NON_BLANK_STRIDE) {
    const colour = ((pixels[at] ?? 0) << 16) | ((pixels[at + 1] ?? 0) << 8) | (pixels[at + 2] ?? 0);
    counts.set(colour, (counts.get(colour) ?? 0) + 1);
  }
  const total = pixels.length / 4 / NON_BLANK_STRIDE;
  const dominant = Math.max(...counts.values());
  return total - dominant >= total * NON_BLANK_SHARE;
}

/** The text of a QR code drawn in the frame, or null when none can be read. */
export function readQrCode(frame: Frame): string | null {
  const half = halved(frame);
  return (
    jsQR(half.pixels, half.width, half.height, { inversionAttempts: 'dontInvert' })?.data ?? null
  );
}

// The pairing code's modules are several pixels wide: half the resolution still reads, four times
// faster, which keeps the grabbing close to the frame rate.
function halved(frame: Frame): Frame {
  const width = Math.floor(frame.width / 2);
  const height = Math.floor(frame.height / 2);
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const from = (y * 2 * frame.width + x * 2) * 4;
      pixels.set(frame.pixels.subarray(from, from + 4), (y * width + x) * 4);
    }
  }
  return { width, height, pixels };
}

/** Whether two frames show exactly the same picture. */
export function samePicture(a: Frame, b: Frame): boolean {
  return (
    a.width === b.width &&
    a.height === b.height &&
    Buffer.from(a.pixels.buffer).equals(Buffer.from(b.pixels.buffer))
  );
}

/** Share of pixels that differ between two frames of the same size (1 when the size differs). */
export function changedShare(a: Frame, b: Frame): number {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let changed = 0;
  for (let at = 0; at < a.pixels.length; at += 4) {
    if (
      a.pixels[at] !== b.pixels[at] ||
      a.pixels[at + 1] !== b.pixels[at + 1] ||
      a.pixels[at + 2] !== b.pixels[at + 2]
    ) {
      changed += 1;
    }
  }
  return changed / (a.pixels.length / 4);
}

/** The id of the first visible window of the process, or null while it has none. */
export async function visibleWindowOf(pid: number): Promise<string | null> {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
    return stdout.split('\n').find((line) => line.trim() !== '') ?? null;
  } catch {
    return null;
  }
}
