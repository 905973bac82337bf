// A video message's player: its direct URL first, the shell's fetch after a failure; poster,
// play/pause, position, mute, speed and fullscreen.
import {
  Expand,
  LoaderCircle,
  Pause,
  Play,
  RotateCw,
  Shrink,
  Video,
  Volume2,
  VolumeX,
} from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { MediaAsset } from '../../service/types';
import { VIDEO_FETCH_MAX_BYTES } from './fetch-media-blob-url';
import {
  formatMediaTime,
  nextPlaybackRate,
  playbackRateLabel,
  UNKNOWN_TIME_TEXT,
  type PlaybackRate,
} from './media-geometry';
import { MediaPositionSlider } from './media-position-slider';
import { useImageSource, type ImageSource } from './use-image-source';
import { useMediaElementState } from './use-media-element-state';
import { usePlaybackSource, type PlaybackSource } from './use-playback-source';

export const VIDEO_TEXTS = {
  name: 'Video xabar',
  unsupported: "Brauzer video formatini qo'llab-quvvatlamaydi.",
  play: 'Videoni ijro etish',
  playTip: 'Ijro etish',
  resume: 'Videoni davom ettirish',
  resumeTip: 'Davom ettirish',
  pause: "Videoni to'xtatish",
  pauseTip: 'Pauza',
  preparing: 'Video tayyorlanmoqda…',
  failed: "Videoni ijro etib bo'lmadi",
  retry: 'Qayta yuklash',
  position: 'Video pozitsiyasi',
  unmute: 'Video ovozini yoqish',
  unmuteTip: 'Ovozni yoqish',
  mute: "Video ovozini o'chirish",
  muteTip: "Ovozni o'chirish",
  speedTip: "Ijro tezligini o'zgartirish",
  fullscreen: "Videoni to'liq ekranda ko'rish",
  fullscreenTip: "To'liq ekran",
  exitFullscreen: "To'liq ekrandan chiqish",
  noFullscreen: "To'liq ekran mavjud emas",
} as const;

const NOT_ALLOWED = 'NotAllowedError';
// A frame just after the start stands in for a poster, when the video is long enough for it.
export const PREVIEW_FRAME_SECONDS = 0.1;
export const PREVIEW_FRAME_MIN_DURATION = 0.2;

export function isRefusedForWantOfGesture(failure: unknown): boolean {
  // A DOMException; not every engine makes it an Error.
  return typeof failure === 'object' && failure !== null && 'name' in failure
    ? failure.name === NOT_ALLOWED
    : false;
}

interface SurfaceProps {
  readonly attachment: MediaAsset;
  readonly autoStart: boolean;
  readonly playback: PlaybackSource;
  readonly poster: ImageSource;
  readonly hasPoster: boolean;
  readonly rate: PlaybackRate;
  readonly onRateChange: (rate: PlaybackRate) => void;
  readonly muted: boolean;
  readonly onMutedChange: (muted: boolean) => void;
}

// Rebuilt (by its key) whenever the source changes, so the element's state starts afresh.
function VideoSurface({
  attachment,
  autoStart,
  playback,
  poster,
  hasPoster,
  rate,
  onRateChange,
  muted,
  onMutedChange,
}: SurfaceProps) {
  const stageRef = useRef<HTMLDivElement>(null);
  const [buffering, setBuffering] = useState(false);
  const [hasPlayed, setHasPlayed] = useState(false);
  const [dataLoaded, setDataLoaded] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const [fullscreenFailed, setFullscreenFailed] = useState(false);

  const { status, onSourceError } = playback;
  const media = useMediaElementState<HTMLVideoElement>({
    durationMs: attachment.durationMs,
    rate,
    onDuration: (video) => {
      if (!hasPoster && video.duration > PREVIEW_FRAME_MIN_DURATION) {
        video.currentTime = PREVIEW_FRAME_SECONDS;
      }
    },
    onPlay: () => {
      setHasPlayed(true);
    },
    onElementError: () => {
      setBuffering(false);
      media.setElapsed(0);
      setHasPlayed(false);
      setDataLoaded(false);
      onSourceError();
    },
  });
  const { ref: videoRef, playing, elapsed, duration } = media;
  const loading = status === 'loading';
  const failed = status === 'error' || media.playFailed;

  useEffect(() => {
    const video = videoRef.current;
    if (!autoStart || !video || status === 'loading' || status === 'error') return undefined;
    let current = true;
    video.play().then(
      () => undefined,
      () => {
        if (current) setBuffering(false);
      },
    );
    return () => {
      current = false;
      video.pause();
    };
  }, [autoStart, status, videoRef]);

  useEffect(() => {
    const onChange = () => {
      setFullscreen(stageRef.current !== null && document.fullscreenElement === stageRef.current);
    };
    document.addEventListener('fullscreenchange', onChange);
    return () => {
      document.removeEventListener('fullscreenchange', onChange);
    };
  }, []);

  const togglePlay = () => {
    const wasDirect = status === 'direct';
    media.togglePlay(loading || failed, (failure: unknown) => {
      if (isRefusedForWantOfGesture(failure)) return;
      onSourceError();
      if (!wasDirect) media.setPlayFailed(true);
    });
  };

  const toggleFullscreen = () => {
    const stage = stageRef.current;
    if (!stage || fullscreenFailed) return;
    if (document.fullscreenElement === stage) {
      void document.exitFullscreen().catch(() => undefined);
      return;
    }
    if (typeof stage.requestFullscreen !== 'function') {
      setFullscreenFailed(true);
      return;
    }
    stage.requestFullscreen().catch(() => {
      setFullscreenFailed(true);
    });
  };

  const posterSource = poster.error || poster.loading ? null : poster.source;
  const playName = hasPlayed ? VIDEO_TEXTS.resume : VIDEO_TEXTS.play;
  const playTip = hasPlayed ? VIDEO_TEXTS.resumeTip : VIDEO_TEXTS.playTip;
  const positionDisabled = media.elementDuration === null || failed;

  return (
    <div className="video-player">
      <div ref={stageRef} className="video-player-stage">
        <video
          ref={videoRef}
          className="video-player-video"
          src={playback.source === '' ? undefined : playback.source}
          playsInline
          muted={muted}
          preload={hasPoster ? 'none' : 'metadata'}
          aria-label={VIDEO_TEXTS.name}
          {...media.events}
          onLoadedData={() => {
            setDataLoaded(true);
          }}
          onPlaying={() => {
            media.setPlaying(true);
            setBuffering(false);
          }}
          onWaiting={() => {
            setBuffering(true);
          }}
          onCanPlay={() => {
            setBuffering(false);
          }}
        >
          {VIDEO_TEXTS.unsupported}
        </video>
        {!hasPlayed &&
          (posterSource !== null ? (
            <img
              className="video-player-poster"
              src={posterSource}
              alt=""
              onLoad={poster.onLoad}
              onError={poster.onError}
            />
          ) : (
            !dataLoaded && <Video className="video-player-placeholder" aria-hidden="true" />
          ))}
        <span className="video-player-shade" aria-hidden="true" />
        <span className="video-player-label">
          <Video aria-hidden="true" /> {VIDEO_TEXTS.name}
        </span>
        {fullscreenFailed && (
          <span className="video-player-notice">{VIDEO_TEXTS.noFullscreen}</span>
        )}
        {!playing && !failed && !loading && (
          <button
            type="button"
            className="video-player-big-play"
            aria-label={playName}
            title={playTip}
            onClick={togglePlay}
          >
            <Play aria-hidden="true" />
          </button>
        )}
        {(loading || buffering) && !failed && (
          <span className="video-player-spinner" role="status">
            <LoaderCircle aria-hidden="true" /> {VIDEO_TEXTS.preparing}
          </span>
        )}
        {failed && (
          <div className="video-player-error" role="alert">
            <span>{VIDEO_TEXTS.failed}</span>
            <button
              type="button"
              className="media-retry-button"
              onClick={() => {
                media.setPlayFailed(false);
                playback.retryNatively();
              }}
            >
              <RotateCw aria-hidden="true" /> {VIDEO_TEXTS.retry}
            </button>
          </div>
        )}
        <div className="video-player-controls">
          <button
            type="button"
            aria-label={playing ? VIDEO_TEXTS.pause : VIDEO_TEXTS.play}
            title={playing ? VIDEO_TEXTS.pauseTip : VIDEO_TEXTS.playTip}
            disabled={loading || failed}
            onClick={togglePlay}
          >
            {playing ? <Pause aria-hidden="true" /> : <Play aria-hidden="true" />}
          </button>
          <span className="video-player-time">{formatMediaTime(elapsed)}</span>
          <MediaPositionSlider
            label={VIDEO_TEXTS.position}
            elapsed={elapsed}
            duration={duration}
            disabled={positionDisabled}
            onSeek={media.seek}
          />
          <span className="video-player-time">
            {duration === null ? UNKNOWN_TIME_TEXT : formatMediaTime(duration)}
          </span>
          <button
            type="button"
            aria-label={muted ? VIDEO_TEXTS.unmute : VIDEO_TEXTS.mute}
            title={muted ? VIDEO_TEXTS.unmuteTip : VIDEO_TEXTS.muteTip}
            aria-pressed={muted}
            onClick={() => {
              onMutedChange(!muted);
            }}
          >
            {muted ? <VolumeX aria-hidden="true" /> : <Volume2 aria-hidden="true" />}
          </button>
          <button
            type="button"
            className="video-attachment-speed"
            data-rate={rate}
            aria-label={playbackRateLabel(rate)}
            title={VIDEO_TEXTS.speedTip}
            onClick={() => {
              const next = nextPlaybackRate(rate);
              media.applyRate(next);
              onRateChange(next);
            }}
          ></button>
          <button
            type="button"
            aria-label={fullscreen ? VIDEO_TEXTS.exitFullscreen : VIDEO_TEXTS.fullscreen}
            title={
              fullscreenFailed
                ? VIDEO_TEXTS.noFullscreen
                : fullscreen
                  ? VIDEO_TEXTS.exitFullscreen
                  : VIDEO_TEXTS.fullscreenTip
            }
            disabled={fullscreenFailed}
            onClick={toggleFullscreen}
          >
            {fullscreen ? <Shrink aria-hidden="true" /> : <Expand aria-hidden="true" />}
          </button>
        </div>
      </div>
    </div>
  );
}

export interface VideoPlayerProps {
  readonly attachment: MediaAsset;
  readonly autoStart?: boolean;
}

export function VideoPlayer({ attachment, autoStart = false }: VideoPlayerProps) {
  const playback = usePlaybackSource(attachment, VIDEO_FETCH_MAX_BYTES);
  const posterUrl =
    attachment.thumbUrl !== null && attachment.thumbUrl !== attachment.url
      ? attachment.thumbUrl
      : null;
  const poster = useImageSource(posterUrl, null, 'image/jpeg');
  const [rate, setRate] = useState<PlaybackRate>(1);
  const [muted, setMuted] = useState(false);
  return (
    <VideoSurface
      key={playback.source}
      attachment={attachment}
      autoStart={autoStart}
      playback={playback}
      poster={poster}
      hasPoster={posterUrl !== null}
      rate={rate}
      onRateChange={setRate}
      muted={muted}
      onMutedChange={setMuted}
    />
  );
}
