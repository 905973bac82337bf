// What the composer shows of its attachments: the attached items, a failed or refused batch, and
// the running batch's progress with its cancel button.
import { Film, Paperclip, X } from 'lucide-react';
import { Button, IconButton } from '../../kit';
import type { MediaAsset } from '../../service/types';
import type { Attachments } from './use-attachments';

export const ATTACHED_MEDIA_LABEL = 'Biriktirilgan fayllar';
export const ATTACHED_IMAGE_ALT = 'Biriktirilgan rasm';
export const VIDEO_POSTER_ALT = 'Video muqovasi';
export const REMOVE_FILE_LABEL = 'Faylni olib tashlash';
export const UPLOAD_FAILED_TITLE = 'Fayl yuklanmadi';
export const ATTACH_REFUSED_TITLE = 'Fayl biriktirilmadi';
export const CLOSE_TEXT = 'Yopish';
export const RETRY_UPLOAD_TEXT = 'Qayta urinish';
export const UPLOAD_PROGRESS_LABEL = 'Fayl yuklash jarayoni';
export const UPLOAD_BAR_LABEL = 'Fayl yuklash';
export const UPLOADING_TEXT = 'Fayllar yuklanmoqda ';
export const CANCEL_UPLOAD_TEXT = 'Bekor qilish';

function MediaPicture({ asset }: { readonly asset: MediaAsset }) {
  if (asset.kind === 'IMAGE' && asset.url !== null) {
    return <img src={asset.thumbUrl ?? asset.url} alt={ATTACHED_IMAGE_ALT} />;
  }
  if (asset.kind === 'VIDEO' && asset.thumbUrl !== null) {
    return (
      <span className="composer-media-video">
        <img src={asset.thumbUrl} alt={VIDEO_POSTER_ALT} />
        <Film size={14} aria-hidden="true" />
      </span>
    );
  }
  return <Paperclip size={20} aria-hidden="true" />;
}

export function AttachedMedia({
  media,
  removing,
  onRemove,
}: {
  readonly media: readonly MediaAsset[];
  readonly removing: boolean;
  readonly onRemove: (asset: MediaAsset) => void;
}) {
  return (
    <ul className="composer-media" aria-label={ATTACHED_MEDIA_LABEL}>
      {media.map((asset) => (
        <li key={asset.id} className="composer-media-item">
          <MediaPicture asset={asset} />
          <span className="composer-media-type">{asset.mimeType}</span>
          <IconButton
            size="sm"
            label={REMOVE_FILE_LABEL}
            disabled={removing}
            onClick={() => {
              onRemove(asset);
            }}
          >
            <X size={14} aria-hidden="true" />
          </IconButton>
        </li>
      ))}
    </ul>
  );
}

export function AttachmentFeedback({
  attachments,
  onClose,
}: {
  readonly attachments: Attachments;
  readonly onClose: () => void;
}) {
  const { error, failedFiles, progress, notice } = attachments;
  const names = failedFiles.map((file) => file.name).join(', ');
  return (
    <>
      {error !== null && (
        <div className="composer-attachment-feedback" role="alert">
          <strong>{failedFiles.length > 0 ? UPLOAD_FAILED_TITLE : ATTACH_REFUSED_TITLE}</strong>
          <span>{error}</span>
          {names !== '' && (
            <span className="composer-failed-files" title={names}>
              {names}
            </span>
          )}
          {failedFiles.length > 0 && (
            <Button data-upload-retry="" onClick={attachments.retry}>
              {RETRY_UPLOAD_TEXT}
            </Button>
          )}
          <Button variant="ghost" onClick={onClose}>
            {CLOSE_TEXT}
          </Button>
        </div>
      )}
      {progress !== null ? (
        <div className="composer-upload-progress" role="status" aria-label={UPLOAD_PROGRESS_LABEL}>
          <span>
            {UPLOADING_TEXT}
            <strong>{progress}%</strong>
          </span>
          <progress aria-label={UPLOAD_BAR_LABEL} max={100} value={progress} />
          <Button variant="secondary" disabled={attachments.aborted} onClick={attachments.cancel}>
            {CANCEL_UPLOAD_TEXT}
          </Button>
        </div>
      ) : (
        notice !== null &&
        error === null && (
          <div className="composer-upload-notice" role="status">
            {notice}
          </div>
        )
      )}
    </>
  );
}
