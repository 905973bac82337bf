// Reads a video's duration and size in the web view and renders a JPEG poster of an early frame,
// before any upload ticket is asked for.

export const VIDEO_MAX_DURATION_MS = 92_000;
export const VIDEO_WAIT_MS = 15_000;
export const POSTER_MAX_SIDE = 1280;
export const POSTER_QUALITY = 0.82;
const POSTER_TYPE = 'image/jpeg';
const POSTER_EARLIEST_SECONDS = 0.08;
const POSTER_LATEST_SECONDS = 1;
const POSTER_SHARE = 0.08;

export const VIDEO_WAIT_TOO_LONG_TEXT = "Video tayyorlash uchun juda ko'p vaqt ketdi";
export const VIDEO_FORMAT_TEXT = "Bu video formatini ochib bo'lmadi";
export const VIDEO_METADATA_TEXT = "Video ma'lumotlarini o'qib bo'lmadi";
export const VIDEO_TOO_LONG_TEXT = "Video 92 soniyadan uzun bo'lmasligi kerak";
export const VIDEO_POSTER_TEXT = "Video muqovasini tayyorlab bo'lmadi";

export interface PreparedVideoFile {
  readonly file: File;
  /** JPEG bytes. */
  readonly poster: Blob;
  readonly durationMs: number;
  readonly width: number;
  readonly height: number;
}

/** The moment the poster is taken: 8% in, but no earlier than 0.08 s and no later than 1 s. */
export function posterTimeSeconds(durationSeconds: number): number {
  return Math.min(
    Math.max(durationSeconds * POSTER_SHARE, POSTER_EARLIEST_SECONDS),
    POSTER_LATEST_SECONDS,
  );
}

/** The poster's pixel size: the longer side at most 1280, never below 1 × 1. */
export function posterSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, POSTER_MAX_SIDE / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

function waitFor(video: HTMLVideoElement, event: 'loadedmetadata' | 'seeked'): Promise<void> {
  return new Promise((resolve, reject) => {
    const finish = (outcome: () => void) => {
      clearTimeout(timer);
      video.removeEventListener(event, onDone);
      video.removeEventListener('error', onError);
      outcome();
    };
    const onDone = () => {
      finish(resolve);
    };
    const onError = () => {
      finish(() => {
        reject(new Error(VIDEO_FORMAT_TEXT));
      });
    };
    const timer = setTimeout(() => {
      finish(() => {
        reject(new Error(VIDEO_WAIT_TOO_LONG_TEXT));
      });
    }, VIDEO_WAIT_MS);
    video.addEventListener(event, onDone);
    video.addEventListener('error', onError);
  });
}

function encodePoster(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (blob === null) reject(new Error(VIDEO_POSTER_TEXT));
        else resolve(blob);
      },
      POSTER_TYPE,
      POSTER_QUALITY,
    );
  });
}

export async function prepareVideoUpload(file: File): Promise<PreparedVideoFile> {
  const url = URL.createObjectURL(file);
  const video = document.createElement('video');
  video.preload = 'auto';
  video.muted = true;
  video.playsInline = true;
  try {
    const loaded = waitFor(video, 'loadedmetadata');
    video.src = url;
    await loaded;
    const durationMs = Math.round(video.duration * 1000);
    const width = video.videoWidth;
    const height = video.videoHeight;
    if (!Number.isFinite(video.duration) || video.duration <= 0 || width === 0 || height === 0) {
      throw new Error(VIDEO_METADATA_TEXT);
    }
    if (durationMs > VIDEO_MAX_DURATION_MS) throw new Error(VIDEO_TOO_LONG_TEXT);
    const seeked = waitFor(video, 'seeked');
    video.currentTime = posterTimeSeconds(video.duration);
    await seeked;
    const size = posterSize(width, height);
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (context === null) throw new Error(VIDEO_POSTER_TEXT);
    context.drawImage(video, 0, 0, size.width, size.height);
    const poster = await encodePoster(canvas);
    return { file, poster, durationMs, width, height };
  } finally {
    // Detach before revoking, so the element lets go of the file's data.
    video.removeAttribute('src');
    video.load();
    URL.revokeObjectURL(url);
  }
}
