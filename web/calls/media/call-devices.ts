// Checking the devices before a call, and the texts of device failures.
import {
  AUDIO_CAPTURE_DEFAULTS,
  VIDEO_CAPTURE_DEFAULTS,
  videoConstraints,
} from './call-room-options';

export type CallDeviceRole = 'microphone' | 'camera';

export const NO_MEDIA_CAPTURE_TEXT = "Bu qurilmada mikrofon qo'llab-quvvatlanmaydi";
export const AUDIO_FALLBACK_SUFFIX = '. Audio orqali davom etasiz.';

const DEVICE_WORDS: Readonly<Record<CallDeviceRole, string>> = {
  microphone: 'Mikrofon',
  camera: 'Kamera',
};

const ERROR_SUFFIXES: Readonly<Record<string, string>> = {
  NotAllowedError: ' uchun ruxsat berilmagan',
  SecurityError: ' uchun ruxsat berilmagan',
  NotFoundError: ' topilmadi',
  OverconstrainedError: ' topilmadi',
  NotReadableError: ' boshqa dastur tomonidan band',
  AbortError: ' boshqa dastur tomonidan band',
};
const OTHER_ERROR_SUFFIX = "ni ishga tushirib bo'lmadi";

// A media exception is a DOMException, or anything shaped like one (the library's own errors).
function errorName(error: unknown): string | null {
  if (typeof error !== 'object' || error === null || !('name' in error)) return null;
  return typeof error.name === 'string' ? error.name : null;
}

/** The text of a device failure, by the failure's name. */
export function deviceErrorText(role: CallDeviceRole, error: unknown): string {
  const name = errorName(error);
  const suffix = (name !== null ? ERROR_SUFFIXES[name] : undefined) ?? OTHER_ERROR_SUFFIX;
  return DEVICE_WORDS[role] + suffix;
}

/** The notice of a camera that cannot be used: the call goes on as audio. */
export function cameraFallbackNotice(error: unknown): string {
  return deviceErrorText('camera', error) + AUDIO_FALLBACK_SUFFIX;
}

export interface PreparedDevices {
  readonly cameraAvailable: boolean;
  readonly notice: string | null;
}

/** A failure that stops the call before it starts; its message is shown as is. */
export class CallDeviceError extends Error {
  override readonly name = 'CallDeviceError';
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

// Undefined where the web view offers no media capture (an insecure page, or no support).
function browserMediaDevices(): Partial<MediaDevices> | undefined {
  return (globalThis.navigator as Partial<Navigator> | undefined)?.mediaDevices;
}

/** Checks the microphone (unless told not to) and, for a video call, the camera. */
export async function prepareCallDevices(
  kind: 'AUDIO' | 'VIDEO',
  checkMicrophone = true,
  media: Partial<Pick<MediaDevices, 'getUserMedia'>> | undefined = browserMediaDevices(),
): Promise<PreparedDevices> {
  const getUserMedia = media?.getUserMedia?.bind(media);
  if (getUserMedia === undefined) throw new CallDeviceError(NO_MEDIA_CAPTURE_TEXT);
  if (checkMicrophone) {
    let stream: MediaStream;
    try {
      stream = await getUserMedia({ audio: { ...AUDIO_CAPTURE_DEFAULTS } });
    } catch (error) {
      throw new CallDeviceError(deviceErrorText('microphone', error));
    }
    stopTracks(stream);
  }
  if (kind !== 'VIDEO') return { cameraAvailable: false, notice: null };
  try {
    const stream = await getUserMedia({ video: videoConstraints(VIDEO_CAPTURE_DEFAULTS) });
    stopTracks(stream);
    return { cameraAvailable: true, notice: null };
  } catch (error) {
    // A missing camera never fails the call.
    return { cameraAvailable: false, notice: cameraFallbackNotice(error) };
  }
}

/** Runs `start`; false when it fails, else whether audio can play now. */
export async function tryStartCallAudio(
  start: () => Promise<void>,
  canPlay: () => boolean,
): Promise<boolean> {
  try {
    await start();
  } catch {
    return false;
  }
  return canPlay();
}
