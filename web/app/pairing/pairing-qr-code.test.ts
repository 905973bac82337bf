// @vitest-environment node
// In Node the drawing library renders its PNG without a canvas, with the same options.
import { describe, expect, it } from 'vitest';
import { drawPairingQrCode } from './pairing-qr-code';

const PNG_PREFIX = 'data:image/png;base64,';

function pngHeader(dataUrl: string) {
  const bytes = Buffer.from(dataUrl.slice(PNG_PREFIX.length), 'base64');
  return {
    signature: bytes.subarray(1, 4).toString('ascii'),
    width: bytes.readUInt32BE(16),
    height: bytes.readUInt32BE(20),
  };
}

describe('pairing QR code', () => {
  it('draws the payload as a 280-pixel square PNG', async () => {
    const image = await drawPairingQrCode(`tavlo://desktop-pair/${'x'.repeat(64)}`);

    expect(image.startsWith(PNG_PREFIX)).toBe(true);
    expect(pngHeader(image)).toEqual({ signature: 'PNG', width: 280, height: 280 });
  });

  it('fails for a payload too long for any QR code, so the screen can show its error', async () => {
    await expect(drawPairingQrCode('x'.repeat(5_000))).rejects.toThrow();
  });
});
