// The attachments of a message and how their media load (the public module of media).
export { MessageAttachments } from './message-attachments';
export { MessageImageGrid } from './message-image-grid';
export { LightboxImage, MediaLightbox } from './lightbox';
export { VideoMessagePreview, VideoViewerDialog } from './video-message-preview';
export { VideoPlayer } from './video-player';
export { VoiceAttachment, VoicePlayer } from './voice-player';
export { formatMediaTime, PLAYBACK_RATES, clampedAspectRatio } from './media-geometry';
export {
  AUDIO_FETCH_MAX_BYTES,
  fetchMediaBlobUrl,
  IMAGE_FETCH_MAX_BYTES,
  MediaFetchError,
  VIDEO_FETCH_MAX_BYTES,
} from './fetch-media-blob-url';
export { MEDIA_FETCH_HOSTS } from './media-fetch-hosts';
export { acceptedMediaUrl, isFetchableMediaUrl } from './media-url';
export { useImageSource, type ImageSource, type ImageStage } from './use-image-source';
export { usePlaybackSource, type PlaybackSource, type PlaybackStatus } from './use-playback-source';
