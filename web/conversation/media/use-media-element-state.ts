// What a message's audio or video element says of itself (playing, position, its own duration,
// a refused play) and the play, seek and speed actions on it, for the voice and video players.
import { useRef, useState, type SyntheticEvent } from 'react';
import type { PlaybackRate } from './media-geometry';

export interface MediaElementOptions {
  /** The attachment's duration, until the element knows its own. */
  readonly durationMs: number | null;
  readonly rate: PlaybackRate;
  /** Runs once the element knows a usable duration. */
  readonly onDuration?: (element: HTMLMediaElement) => void;
  readonly onPlay?: () => void;
  readonly onElementError: () => void;
}

export function useMediaElementState<E extends HTMLMediaElement>(options: MediaElementOptions) {
  const ref = useRef<E>(null);
  const [playing, setPlaying] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  const [elementDuration, setElementDuration] = useState<number | null>(null);
  const [playFailed, setPlayFailed] = useState(false);
  const duration = elementDuration ?? (options.durationMs ? options.durationMs / 1000 : null);

  const events = {
    onLoadedMetadata: (event: SyntheticEvent<E>) => {
      const element = event.currentTarget;
      element.playbackRate = options.rate;
      if (Number.isFinite(element.duration) && element.duration > 0) {
        setElementDuration(element.duration);
        options.onDuration?.(element);
      }
    },
    onPlay: () => {
      setPlaying(true);
      options.onPlay?.();
    },
    onPause: () => {
      setPlaying(false);
    },
    onEnded: () => {
      setPlaying(false);
    },
    onTimeUpdate: (event: SyntheticEvent<E>) => {
      setElapsed(event.currentTarget.currentTime);
    },
    onError: () => {
      setPlaying(false);
      options.onElementError();
    },
  };

  /** Pauses a playing element, else plays it; `onRefused` hears why a play failed. */
  const togglePlay = (blocked: boolean, onRefused: (failure: unknown) => void) => {
    const element = ref.current;
    if (!element || blocked) return;
    if (!element.paused) {
      element.pause();
      return;
    }
    setPlayFailed(false);
    element.play().catch(onRefused);
  };

  const seek = (seconds: number) => {
    const element = ref.current;
    if (element && Number.isFinite(seconds)) element.currentTime = seconds;
  };

  const applyRate = (rate: PlaybackRate) => {
    if (ref.current) ref.current.playbackRate = rate;
  };

  return {
    ref,
    playing,
    setPlaying,
    elapsed,
    setElapsed,
    elementDuration,
    duration,
    playFailed,
    setPlayFailed,
    events,
    togglePlay,
    seek,
    applyRate,
  };
}
