// Reading the pairing screen of the built client: the ticket the page received, and the QR code
// it drew, decoded from its pixels.
import jsQR from 'jsqr';
import type { Locator, Page } from 'playwright-core';
import { z } from 'zod';
import {
  PairingPollResultSchema,
  PairingTicketSchema,
  type PairingPollResult,
  type PairingTicket,
} from '../../web/service/types';

export const QR_IMAGE_NAME = 'Tavlo Desktop kirish QR kodi';

function isApiCall(path: string, method = 'POST') {
  return (response: { url(): string; request(): { method(): string } }) =>
    new URL(response.url()).pathname.endsWith(path) && response.request().method() === method;
}

/** The next ticket the page receives; call before the action that requests it. */
export async function nextTicket(page: Page): Promise<PairingTicket> {
  const response = await page.waitForResponse(isApiCall('/identity/desktop-pairing'));
  return z.object({ data: PairingTicketSchema }).parse(await response.json()).data;
}

/** The next poll answer with the given status; call before the action that causes it. */
export async function nextPollAnswer(
  page: Page,
  status: PairingPollResult['status'],
): Promise<PairingPollResult> {
  for (;;) {
    const response = await page.waitForResponse(isApiCall('/identity/desktop-pairing/poll'));
    const answer = z.object({ data: PairingPollResultSchema }).parse(await response.json()).data;
    if (answer.status === status) return answer;
  }
}

export function qrImage(page: Page): Locator {
  return page.getByRole('img', { name: QR_IMAGE_NAME });
}

/** The text the QR image on the page encodes, read from its pixels. */
export async function decodeQrImage(image: Locator): Promise<string | null> {
  const pixels = await image.evaluate(async (element) => {
    const source = element as HTMLImageElement;
    await source.decode();
    const canvas = document.createElement('canvas');
    canvas.width = source.naturalWidth;
    canvas.height = source.naturalHeight;
    const context = canvas.getContext('2d');
    if (context === null) throw new Error('no 2d canvas');
    context.drawImage(source, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, canvas.width, canvas.height);
    return { data: Array.from(data), width, height };
  });
  return jsQR(Uint8ClampedArray.from(pixels.data), pixels.width, pixels.height)?.data ?? null;
}
