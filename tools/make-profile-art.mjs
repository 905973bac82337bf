#!/usr/bin/env node
// Draws the stand-in profile art: one RGBA PNG per name into web/assets/profile-art/, a coloured
// badge with the name's initial. Output is deterministic, so running it again changes no file.
//   node tools/make-profile-art.mjs           write the pictures
//   node tools/make-profile-art.mjs --check   exit 1 if a picture is missing or differs
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const outDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'assets', 'profile-art');

// prettier-ignore
const NAMES = [
  'sun', 'star', 'clover', 'flame', 'cloud', 'rainbow', 'mountain', 'wave', 'leaf', 'flower',
  'bird', 'fish', 'paw', 'turtle', 'bee', 'lightning', 'music', 'book', 'camera', 'coffee',
  'gift', 'smile', 'peace', 'diamond', 'galaxy', 'prism', 'wings', 'infinity', 'trophy', 'crest',
  'laurel', 'rose', 'tulip', 'bouquet', 'bloom', 'executive', 'heritage', 'visionary', 'apex',
  'orbit', 'crown', 'butterfly', 'heart', 'shell', 'lantern', 'teapot', 'pomegranate', 'lotus',
  'owl', 'compass', 'key', 'phoenix', 'hourglass', 'anchor', 'happy', 'sad', 'inlove',
  'heartbroken', 'calm', 'hopeful', 'flying', 'engaged', 'celebrating', 'dreaming', 'grateful',
  'energized', 'moon', 'comet', 'snowflake', 'rocket', 'armored', 'bitcoin', 'robot',
  'masquerade', 'sneaker', 'timepiece',
];

const SIZES = {
  bloom: [256, 256],
  bouquet: [256, 266],
  rose: [256, 266],
  tulip: [256, 266],
};
const DEFAULT_SIZE = [144, 144];

// 5 x 7 capitals, one row per number, most significant of five bits on the left.
// prettier-ignore
const FONT = {
  A: [14, 17, 17, 31, 17, 17, 17], B: [30, 17, 17, 30, 17, 17, 30], C: [14, 17, 16, 16, 16, 17, 14],
  D: [30, 17, 17, 17, 17, 17, 30], E: [31, 16, 16, 30, 16, 16, 31], F: [31, 16, 16, 30, 16, 16, 16],
  G: [14, 17, 16, 23, 17, 17, 15], H: [17, 17, 17, 31, 17, 17, 17], I: [14, 4, 4, 4, 4, 4, 14],
  J: [7, 2, 2, 2, 2, 18, 12], K: [17, 18, 20, 24, 20, 18, 17], L: [16, 16, 16, 16, 16, 16, 31],
  M: [17, 27, 21, 21, 17, 17, 17], N: [17, 17, 25, 21, 19, 17, 17], O: [14, 17, 17, 17, 17, 17, 14],
  P: [30, 17, 17, 30, 16, 16, 16], Q: [14, 17, 17, 17, 21, 18, 13], R: [30, 17, 17, 30, 20, 18, 17],
  S: [15, 16, 16, 14, 1, 1, 30], T: [31, 4, 4, 4, 4, 4, 4], U: [17, 17, 17, 17, 17, 17, 14],
  V: [17, 17, 17, 17, 17, 10, 4], W: [17, 17, 17, 21, 21, 21, 10], X: [17, 17, 10, 4, 10, 17, 17],
  Y: [17, 17, 10, 4, 4, 4, 4], Z: [31, 1, 2, 4, 8, 16, 31],
};

function hash(text) {
  let value = 2166136261;
  for (const char of text) {
    value ^= char.codePointAt(0);
    value = Math.imul(value, 16777619) >>> 0;
  }
  return value;
}

function hslToRgb(hue, saturation, lightness) {
  const chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const segment = hue / 60;
  const x = chroma * (1 - Math.abs((segment % 2) - 1));
  const [r, g, b] =
    segment < 1
      ? [chroma, x, 0]
      : segment < 2
        ? [x, chroma, 0]
        : segment < 3
          ? [0, chroma, x]
          : segment < 4
            ? [0, x, chroma]
            : segment < 5
              ? [x, 0, chroma]
              : [chroma, 0, x];
  const m = lightness - chroma / 2;
  return [r + m, g + m, b + m].map((channel) => Math.round(channel * 255));
}

// Signed distance (negative inside) of the badge outline, centred at the origin.
const SHAPES = [
  (x, y, r) => Math.hypot(x, y) - r,
  (x, y, r) => {
    const corner = r * 0.32;
    const qx = Math.abs(x) - (r * 0.9 - corner);
    const qy = Math.abs(y) - (r * 0.9 - corner);
    return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - corner;
  },
  (x, y, r) => (Math.abs(x) + Math.abs(y) - r * 1.12) / Math.SQRT2,
];

function draw(name, width, height) {
  const seed = hash(name);
  const hue = seed % 360;
  const top = hslToRgb(hue, 0.62, 0.6);
  const bottom = hslToRgb((hue + 28) % 360, 0.66, 0.38);
  const shape = SHAPES[(seed >>> 9) % SHAPES.length];
  const radius = Math.min(width, height) * 0.44;
  const cx = width / 2;
  const cy = height / 2;
  const ring = Math.max(3, Math.round(width / 36));
  const glyph = FONT[name[0].toUpperCase()];
  const cell = Math.round(radius / 6.4);
  const glyphLeft = Math.round(cx - (5 * cell) / 2);
  const glyphTop = Math.round(cy - (7 * cell) / 2);

  const pixels = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    const t = Math.min(1, Math.max(0, (y - (cy - radius)) / (2 * radius)));
    const fill = top.map((channel, i) => Math.round(channel + (bottom[i] - channel) * t));
    for (let x = 0; x < width; x += 1) {
      const distance = shape(x + 0.5 - cx, y + 0.5 - cy, radius);
      const coverage = Math.min(1, Math.max(0, 0.5 - distance));
      if (coverage === 0) continue;
      let color = fill;
      // A light rim just inside the edge, and the initial in the middle.
      if (distance > -ring)
        color = fill.map((channel) => Math.round(channel + (255 - channel) * 0.45));
      const gx = Math.floor((x - glyphLeft) / cell);
      const gy = Math.floor((y - glyphTop) / cell);
      if (gx >= 0 && gx < 5 && gy >= 0 && gy < 7 && (glyph[gy] >> (4 - gx)) & 1)
        color = [255, 255, 255];
      const at = (y * width + x) * 4;
      pixels[at] = color[0];
      pixels[at + 1] = color[1];
      pixels[at + 2] = color[2];
      pixels[at + 3] = Math.round(coverage * 255);
    }
  }
  return pixels;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Each scanline gets the filter whose output has the smallest sum of magnitudes.
function filterScanlines(pixels, width, height) {
  const stride = width * 4;
  const out = Buffer.alloc((stride + 1) * height);
  const candidate = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const row = pixels.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    let best = null;
    for (let type = 0; type < 5; type += 1) {
      let cost = 0;
      for (let i = 0; i < stride; i += 1) {
        const left = i >= 4 ? row[i - 4] : 0;
        const up = above[i];
        const upLeft = i >= 4 ? above[i - 4] : 0;
        const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][type];
        candidate[i] = (row[i] - predictor) & 0xff;
        cost += candidate[i] < 128 ? candidate[i] : 256 - candidate[i];
      }
      if (best === null || cost < best.cost) best = { type, cost, bytes: Buffer.from(candidate) };
    }
    out[y * (stride + 1)] = best.type;
    best.bytes.copy(out, y * (stride + 1) + 1);
  }
  return out;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

function encodePng(pixels, width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const data = deflateSync(filterScanlines(pixels, width, height), { level: 9 });
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', data),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const check = process.argv.includes('--check');
mkdirSync(outDir, { recursive: true });
let total = 0;
const stale = [];
for (const name of NAMES) {
  const [width, height] = SIZES[name] ?? DEFAULT_SIZE;
  const png = encodePng(draw(name, width, height), width, height);
  const file = join(outDir, `${name}.png`);
  total += png.length;
  if (check) {
    if (!existsSync(file) || !readFileSync(file).equals(png)) stale.push(name);
  } else {
    writeFileSync(file, png);
  }
}
if (check && stale.length > 0) {
  console.error(
    `profile art out of date: ${stale.join(', ')} (run node tools/make-profile-art.mjs)`,
  );
  process.exit(1);
}
console.log(`${NAMES.length} pictures, ${total} bytes${check ? ', up to date' : ''}`);
