// Time and shape of media as the players and tiles show them.

/** "m:ss" of whole seconds; "0:00" for zero, none or a value that is not a time. */
export function formatMediaTime(seconds: number | null | undefined): string {
  const whole =
    seconds === null || seconds === undefined || !Number.isFinite(seconds) || seconds < 0
      ? 0
      : Math.floor(seconds);
  const minutes = Math.floor(whole / 60);
  return `${minutes}:${String(whole % 60).padStart(2, '0')}`;
}

export const MIN_ASPECT_RATIO = 0.75;
export const MAX_ASPECT_RATIO = 1.9;
export const VIDEO_ASPECT_RATIO = 16 / 9;

/** Width ÷ height kept within 0.75…1.9, or null without both dimensions. */
export function clampedAspectRatio(
  width: number | null | undefined,
  height: number | null | undefined,
): number | null {
  if (!width || !height || !Number.isFinite(width) || !Number.isFinite(height)) return null;
  if (width <= 0 || height <= 0) return null;
  return Math.min(MAX_ASPECT_RATIO, Math.max(MIN_ASPECT_RATIO, width / height));
}

/** A video's displayed ratio: its own, clamped, else 16:9. */
export function videoAspectRatio(
  width: number | null | undefined,
  height: number | null | undefined,
): number {
  return clampedAspectRatio(width, height) ?? VIDEO_ASPECT_RATIO;
}

export const PLAYBACK_RATES = [1, 1.5, 2] as const;
export type PlaybackRate = (typeof PLAYBACK_RATES)[number];

export function nextPlaybackRate(rate: PlaybackRate): PlaybackRate {
  const index = PLAYBACK_RATES.indexOf(rate);
  return PLAYBACK_RATES[(index + 1) % PLAYBACK_RATES.length] ?? 1;
}

/** The speed button's name: "Ijro tezligi 1.5x. O'zgartirish". */
export const playbackRateLabel = (rate: PlaybackRate) => `Ijro tezligi ${rate}x. O'zgartirish`;

/** The position slider's value text: "0:05 / 1:10", or "0:05 / --:--" without a total. */
export function positionText(elapsed: number, total: number | null): string {
  return `${formatMediaTime(elapsed)} / ${total === null ? UNKNOWN_TIME_TEXT : formatMediaTime(total)}`;
}

export const UNKNOWN_TIME_TEXT = '--:--';
