// A voice message: play/pause, the waveform as played and unplayed bars, position and speed.
import { Pause, Play, RotateCw } from 'lucide-react';
import { useState, type CSSProperties } from 'react';
import type { MediaAsset } from '../../service/types';
import { AUDIO_FETCH_MAX_BYTES } from './fetch-media-blob-url';
import {
  nextPlaybackRate,
  playbackRateLabel,
  positionText,
  type PlaybackRate,
} from './media-geometry';
import { MediaPositionSlider } from './media-position-slider';
import { useMediaElementState } from './use-media-element-state';
import { usePlaybackSource } from './use-playback-source';

export const VOICE_TEXTS = {
  name: 'Ovozli xabar',
  play: 'Ovozni ijro etish',
  pause: "Ovozni to'xtatish",
  failed: "Ovozni ijro etib bo'lmadi.",
  position: 'Ovozli xabar pozitsiyasi',
  preparing: 'Ovoz tayyorlanmoqda…',
  retry: 'Qayta yuklash',
} as const;

export const MAX_WAVEFORM_BARS = 64;
const MIN_BAR_PERCENT = 18;
const MAX_BAR_PERCENT = 100;

/** The bars' heights in percent: the first 64 values, each kept within 18–100. */
export function waveformBars(waveform: readonly number[] | undefined): number[] {
  return (waveform ?? [])
    .slice(0, MAX_WAVEFORM_BARS)
    .map((value) =>
      Number.isFinite(value)
        ? Math.min(MAX_BAR_PERCENT, Math.max(MIN_BAR_PERCENT, value))
        : MIN_BAR_PERCENT,
    );
}

/** Whether bar `index` of `count` lies before the progress (percent). */
export const isBarPlayed = (index: number, count: number, progress: number) =>
  (index / count) * 100 < progress;

export interface VoicePlayerProps {
  readonly source: string;
  readonly durationMs: number | null;
  readonly waveform: readonly number[] | undefined;
  readonly loading: boolean;
  readonly sourceError: boolean;
  readonly onSourceError: () => void;
  readonly onRetry: () => void;
}

export function VoicePlayer({
  source,
  durationMs,
  waveform,
  loading,
  sourceError,
  onSourceError,
  onRetry,
}: VoicePlayerProps) {
  const [rate, setRate] = useState<PlaybackRate>(1);
  const media = useMediaElementState<HTMLAudioElement>({
    durationMs,
    rate,
    onElementError: () => {
      media.setPlayFailed(true);
      onSourceError();
    },
  });
  const { ref: audioRef, playing, elapsed, duration } = media;
  const progress = duration ? Math.min(100, (elapsed / duration) * 100) : 0;
  const bars = waveformBars(waveform);

  const toggle = () => {
    media.togglePlay(loading || sourceError, () => {
      media.setPlayFailed(true);
    });
  };

  return (
    <article
      className="voice-player"
      aria-label={VOICE_TEXTS.name}
      style={{ '--voice-progress': `${progress}%` } as CSSProperties}
    >
      <audio
        ref={audioRef}
        src={source === '' ? undefined : source}
        preload="metadata"
        hidden
        {...media.events}
      />
      <button
        type="button"
        className="voice-player-toggle"
        aria-label={playing ? VOICE_TEXTS.pause : VOICE_TEXTS.play}
        disabled={loading || sourceError}
        onClick={toggle}
      >
        {playing ? <Pause aria-hidden="true" /> : <Play aria-hidden="true" />}
      </button>
      <div className="voice-player-body">
        <h3 className="voice-player-heading">
          {VOICE_TEXTS.name} <span>{positionText(elapsed, duration)}</span>
        </h3>
        <div className="voice-player-track">
          {bars.length > 0 && (
            <div className="voice-player-bars" aria-hidden="true">
              {bars.map((height, index) => (
                <span
                  // The bars never reorder.
                  key={index}
                  className={isBarPlayed(index, bars.length, progress) ? 'played' : undefined}
                  style={{ height: `${height}%` }}
                />
              ))}
            </div>
          )}
          <MediaPositionSlider
            label={VOICE_TEXTS.position}
            elapsed={elapsed}
            duration={duration}
            disabled={media.elementDuration === null || loading || sourceError}
            onSeek={media.seek}
          />
        </div>
        {loading && <span role="status">{VOICE_TEXTS.preparing}</span>}
        {media.playFailed && <span role="alert">{VOICE_TEXTS.failed}</span>}
        {sourceError && (
          <button type="button" className="voice-player-retry" onClick={onRetry}>
            <RotateCw aria-hidden="true" /> {VOICE_TEXTS.retry}
          </button>
        )}
        <button
          type="button"
          className="voice-player-speed"
          data-rate={rate}
          aria-label={playbackRateLabel(rate)}
          onClick={() => {
            const next = nextPlaybackRate(rate);
            media.applyRate(next);
            setRate(next);
          }}
        ></button>
      </div>
    </article>
  );
}

export function VoiceAttachment({ attachment }: { readonly attachment: MediaAsset }) {
  const playback = usePlaybackSource(attachment, AUDIO_FETCH_MAX_BYTES);
  return (
    <VoicePlayer
      key={playback.source}
      source={playback.source}
      durationMs={attachment.durationMs}
      waveform={attachment.waveform}
      loading={playback.status === 'loading'}
      sourceError={playback.status === 'error'}
      onSourceError={playback.onSourceError}
      onRetry={playback.retryNatively}
    />
  );
}
