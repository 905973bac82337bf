import { useEffect, useRef, useState } from 'react';
import { joinClassNames } from '../../kit';
import type { CallRoomTrack } from './call-room-port';

interface Size {
  readonly width: number;
  readonly height: number;
}

/**
 * Whether the other party's main video is shown whole rather than covering its area: always
 * for a screen share, and when the video's orientation differs from the area's. Unknown sizes
 * keep the video covering.
 */
export function shouldLetterbox(video: Size, area: Size, screenShare: boolean): boolean {
  if (screenShare) return true;
  if (video.width <= 0 || video.height <= 0 || area.width <= 0 || area.height <= 0) return false;
  const portraitVideo = video.width < video.height;
  const portraitArea = area.width < area.height;
  return portraitVideo !== portraitArea;
}

export interface CallMediaElementProps {
  readonly track: CallRoomTrack | null;
  readonly kind: 'audio' | 'video';
  readonly muted?: boolean;
  /** The other party's main video, letterboxed by the rule above; every other video covers. */
  readonly main?: boolean;
  readonly screenShare?: boolean;
  readonly className?: string;
  readonly label?: string;
}

export function CallMediaElement({
  track,
  kind,
  muted = false,
  main = false,
  screenShare = false,
  className,
  label,
}: CallMediaElementProps) {
  const audioRef = useRef<HTMLAudioElement>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const [letterbox, setLetterbox] = useState(screenShare);

  useEffect(() => {
    const element = kind === 'audio' ? audioRef.current : videoRef.current;
    if (element === null || track === null) return;
    track.attach(element);
    return () => {
      track.detach(element);
    };
  }, [track, kind]);

  // The orientation is compared again whenever either size may have changed.
  useEffect(() => {
    const video = videoRef.current;
    if (kind !== 'video' || video === null) return;
    const check = () => {
      setLetterbox(
        shouldLetterbox(
          { width: video.videoWidth, height: video.videoHeight },
          { width: video.clientWidth, height: video.clientHeight },
          screenShare,
        ),
      );
    };
    check();
    video.addEventListener('loadedmetadata', check);
    video.addEventListener('resize', check);
    window.addEventListener('resize', check);
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(check) : null;
    observer?.observe(video);
    return () => {
      video.removeEventListener('loadedmetadata', check);
      video.removeEventListener('resize', check);
      window.removeEventListener('resize', check);
      observer?.disconnect();
    };
  }, [kind, screenShare, track]);

  if (kind === 'audio') return <audio ref={audioRef} autoPlay className={className} />;
  const fit = main && letterbox ? 'contain' : 'cover';
  return (
    <video
      ref={videoRef}
      autoPlay
      playsInline
      muted={muted}
      className={joinClassNames('call-media-video', className)}
      data-fit={fit}
      style={{ objectFit: fit }}
      aria-label={label}
    />
  );
}
