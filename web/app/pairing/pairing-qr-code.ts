// The pairing QR code is drawn here, on this machine: the payload never leaves the client.
// The library is fetched while the first ticket is on its way, not before the request goes out.
import type { QRCodeToDataURLOptions } from 'qrcode';

export const PAIRING_QR_SIZE = 280;

export const PAIRING_QR_OPTIONS: QRCodeToDataURLOptions = {
  width: PAIRING_QR_SIZE,
  margin: 1,
  errorCorrectionLevel: 'M',
  color: { dark: '#171923', light: '#FFFFFF' },
};

let library: Promise<typeof import('qrcode')> | null = null;

// A failed fetch is tried again at the next drawing, which reports it.
function qrLibrary(): Promise<typeof import('qrcode')> {
  if (library === null) {
    const fetching = import('qrcode');
    fetching.catch(() => {
      if (library === fetching) library = null;
    });
    library = fetching;
  }
  return library;
}

/** Starts fetching the drawing library, so a ticket on its way finds it ready. */
export function prepareQrDrawing(): void {
  void qrLibrary().catch(() => undefined);
}

/** The QR code of `payload` as a PNG data URL. */
export async function drawPairingQrCode(payload: string): Promise<string> {
  const { toDataURL } = await qrLibrary();
  return toDataURL(payload, PAIRING_QR_OPTIONS);
}
