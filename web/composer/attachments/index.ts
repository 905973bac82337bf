export {
  ATTACHMENT_ACCEPT,
  AUDIO_UPLOAD_MAX_BYTES,
  isAttachableFile,
  isAudioFile,
  isVideoFile,
  VIDEO_UPLOAD_MAX_BYTES,
} from './file-kinds';
export {
  prepareVideoUpload,
  VIDEO_FORMAT_TEXT,
  VIDEO_MAX_DURATION_MS,
  VIDEO_METADATA_TEXT,
  VIDEO_POSTER_TEXT,
  VIDEO_TOO_LONG_TEXT,
  VIDEO_WAIT_TOO_LONG_TEXT,
  type PreparedVideoFile,
} from './prepare-video';
export { fileTooLargeText } from './attachment-checks';
