// The pairing QR code is drawn here, on this machine: the payload never leaves the client.
import { toDataURL, type QRCodeToDataURLOptions } from 'qrcode';

export const PAIRING_QR_SIZE = 280;

export const PAIRING_QR_OPTIONS: QRCodeToDataURLOptions = {
  width: PAIRING_QR_SIZE,
  margin: 1,
  errorCorrectionLevel: 'M',
  color: { dark: '#171923', light: '#FFFFFF' },
};

/** The QR code of `payload` as a PNG data URL. */
export function drawPairingQrCode(payload: string): Promise<string> {
  return toDataURL(payload, PAIRING_QR_OPTIONS);
}
