// A video message in the timeline: a tile with its poster (or an early frame) that opens the
// video viewer.
import { Play, Video, X } from 'lucide-react';
import { useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { MediaAsset } from '../../service/types';
import { formatMediaTime, videoAspectRatio } from './media-geometry';
import { useImageSource } from './use-image-source';
import { returnFocusAfterDialog, useMediaDialog } from './use-media-dialog';
import {
  PREVIEW_FRAME_MIN_DURATION,
  PREVIEW_FRAME_SECONDS,
  VIDEO_TEXTS,
  VideoPlayer,
} from './video-player';

export const VIDEO_PREVIEW_TEXTS = {
  open: 'Videoni katta oynada ijro etish',
  caption: "Katta oynada ko'rish",
  close: 'Videoni yopish',
  closeTip: 'Yopish (Esc)',
} as const;

export interface VideoViewerDialogProps {
  readonly attachment: MediaAsset;
  readonly open: boolean;
  readonly onClose: () => void;
}

export function VideoViewerDialog({ attachment, open, onClose }: VideoViewerDialogProps) {
  const { closeButtonRef, dialogProps } = useMediaDialog(open, onClose);
  return createPortal(
    <dialog {...dialogProps} className="video-viewer" aria-label={VIDEO_TEXTS.name}>
      <header className="video-viewer-header">
        <span>
          <Video aria-hidden="true" /> {VIDEO_TEXTS.name}
        </span>
        <button
          ref={closeButtonRef}
          type="button"
          className="media-dialog-close"
          aria-label={VIDEO_PREVIEW_TEXTS.close}
          title={VIDEO_PREVIEW_TEXTS.closeTip}
          onClick={onClose}
        >
          <X aria-hidden="true" />
        </button>
      </header>
      <VideoPlayer attachment={attachment} autoStart={open} />
    </dialog>,
    document.body,
  );
}

export function VideoMessagePreview({ attachment }: { readonly attachment: MediaAsset }) {
  const posterUrl =
    attachment.thumbUrl !== null && attachment.thumbUrl !== attachment.url
      ? attachment.thumbUrl
      : null;
  const poster = useImageSource(posterUrl, null, 'image/jpeg');
  const [frameLoaded, setFrameLoaded] = useState(false);
  const [viewerCreated, setViewerCreated] = useState(false);
  const [open, setOpen] = useState(false);
  const tileRef = useRef<HTMLButtonElement>(null);
  const posterSource = poster.error ? null : poster.source;
  const seconds = attachment.durationMs ? Math.round(attachment.durationMs / 1000) : null;

  // The texts sit beside the button, not in it: its name is the one the user hears.
  return (
    <div
      className="video-message-preview"
      style={{ aspectRatio: String(videoAspectRatio(attachment.width, attachment.height)) }}
    >
      <button
        ref={tileRef}
        type="button"
        className="video-message-preview-button"
        aria-label={VIDEO_PREVIEW_TEXTS.open}
        title={VIDEO_PREVIEW_TEXTS.open}
        onClick={() => {
          setViewerCreated(true);
          setOpen(true);
        }}
      >
        {posterSource !== null ? (
          <img
            className="video-message-preview-poster"
            src={posterSource}
            alt=""
            onLoad={poster.onLoad}
            onError={poster.onError}
          />
        ) : (
          attachment.url !== null && (
            <video
              className="video-message-preview-frame"
              src={attachment.url}
              muted
              playsInline
              preload="metadata"
              aria-hidden="true"
              tabIndex={-1}
              onLoadedMetadata={(event) => {
                const video = event.currentTarget;
                if (
                  Number.isFinite(video.duration) &&
                  video.duration > PREVIEW_FRAME_MIN_DURATION
                ) {
                  video.currentTime = PREVIEW_FRAME_SECONDS;
                }
              }}
              onLoadedData={() => {
                setFrameLoaded(true);
              }}
            />
          )
        )}
        {!(posterSource !== null ? poster.loaded : frameLoaded) && (
          <Video className="video-message-preview-placeholder" aria-hidden="true" />
        )}
      </button>
      <span className="video-player-shade" aria-hidden="true" />
      <span className="video-player-label">
        <Video aria-hidden="true" /> {VIDEO_TEXTS.name}
      </span>
      <Play className="video-message-preview-play" aria-hidden="true" />
      <span className="video-message-preview-caption">
        {VIDEO_PREVIEW_TEXTS.caption}
        {seconds !== null && <span> {formatMediaTime(seconds)}</span>}
      </span>
      {viewerCreated && (
        <VideoViewerDialog
          attachment={attachment}
          open={open}
          onClose={() => {
            setOpen(false);
            returnFocusAfterDialog(tileRef.current);
          }}
        />
      )}
    </div>
  );
}
