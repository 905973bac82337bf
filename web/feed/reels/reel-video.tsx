import { LoaderCircle, RotateCcw, TriangleAlert } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { usePlaybackSource, VIDEO_FETCH_MAX_BYTES } from '../../conversation';
import type { MediaAsset } from '../../service/types';
import { nameWithShownText } from './reels-texts';

export const REEL_VIDEO_TEXTS = {
  name: 'Reels videosi',
  loading: 'Video yuklanmoqda…',
  failed: "Videoni yuklab bo'lmadi",
  failedHint: "Ulanishni tekshiring va qayta urinib ko'ring.",
  retryName: 'Videoni qayta yuklash',
  retry: 'Qayta urinish',
  retrying: 'Yuklanmoqda…',
} as const;

export interface ReelVideoProps {
  readonly medium: MediaAsset;
  readonly videoRef?: (video: HTMLVideoElement | null) => void;
}

/** One reel: direct playback first, the shell's capped fetch after an error. */
export function ReelVideo({ medium, videoRef }: ReelVideoProps) {
  const playback = usePlaybackSource(medium, VIDEO_FETCH_MAX_BYTES);
  const [generation, setGeneration] = useState(0);
  const [waiting, setWaiting] = useState(true);
  const [retried, setRetried] = useState(false);
  const [retrying, setRetrying] = useState(false);
  const video = useRef<HTMLVideoElement | null>(null);
  const retryButton = useRef<HTMLButtonElement>(null);
  const focusVideoOnPlay = useRef(false);
  const failed = playback.status === 'error';
  const loading = playback.status === 'loading' || waiting;
  const retryText =
    (retrying && !failed) || playback.status === 'loading'
      ? REEL_VIDEO_TEXTS.retrying
      : REEL_VIDEO_TEXTS.retry;

  useEffect(() => {
    if (!failed) return;
    // The focus follows the failure out of the video it was on.
    if (video.current !== null && document.activeElement === video.current) {
      focusVideoOnPlay.current = true;
      retryButton.current?.focus();
    }
  }, [failed]);

  const retry = () => {
    if (retrying || playback.status === 'loading') return;
    setRetried(true);
    setRetrying(true);
    setWaiting(true);
    if (document.activeElement === retryButton.current) focusVideoOnPlay.current = true;
    playback.restartDirect();
    setGeneration((current) => current + 1);
  };

  return (
    <div className="reel-video">
      <video
        key={generation}
        ref={(element) => {
          video.current = element;
          videoRef?.(element);
        }}
        className="reel-video-element"
        src={playback.source}
        poster={medium.thumbUrl ?? undefined}
        aria-label={REEL_VIDEO_TEXTS.name}
        autoPlay
        playsInline
        loop
        controls={!failed}
        onWaiting={() => {
          setWaiting(true);
        }}
        onCanPlay={() => {
          setWaiting(false);
        }}
        onPlaying={() => {
          setWaiting(false);
          setRetrying(false);
          if (focusVideoOnPlay.current) {
            focusVideoOnPlay.current = false;
            video.current?.focus();
          }
        }}
        onError={() => {
          setWaiting(false);
          setRetrying(false);
          playback.onSourceError();
        }}
      />
      {loading && !failed ? (
        <p className="reel-video-status" role="status">
          <LoaderCircle className="feed-spinner" aria-hidden="true" />
          {REEL_VIDEO_TEXTS.loading}
        </p>
      ) : null}
      {failed ? (
        <div className="reel-video-status" role="alert">
          <TriangleAlert aria-hidden="true" />
          <p>{REEL_VIDEO_TEXTS.failed}</p>
          <p>{REEL_VIDEO_TEXTS.failedHint}</p>
        </div>
      ) : null}
      {failed || retried ? (
        <button
          ref={retryButton}
          type="button"
          className="reel-video-retry"
          aria-label={nameWithShownText(retryText, REEL_VIDEO_TEXTS.retryName)}
          onClick={retry}
        >
          <RotateCcw aria-hidden="true" />
          {retryText}
        </button>
      ) : null}
    </div>
  );
}
