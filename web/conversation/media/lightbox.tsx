// The full-window picture viewer of an image grid: paging with the arrows (wrapping), Escape or
// the backdrop to close.
import { ChevronLeft, ChevronRight, ImageOff, X } from 'lucide-react';
import { type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import type { MediaAsset } from '../../service/types';
import { useImageSource } from './use-image-source';
import { useMediaDialog } from './use-media-dialog';

export const LIGHTBOX_TEXTS = {
  close: 'Rasmni yopish',
  closeTip: 'Yopish (Esc)',
  previous: 'Oldingi rasm',
  previousTip: 'Oldingi rasm (←)',
  next: 'Keyingi rasm',
  nextTip: 'Keyingi rasm (→)',
  failed: "Rasmni ochib bo'lmadi",
  retry: 'Qayta yuklash',
  alt: 'Kattalashtirilgan rasm',
  loading: 'Rasm yuklanmoqda…',
} as const;

export function LightboxImage({ image }: { readonly image: MediaAsset }) {
  const picture = useImageSource(image.url ?? image.thumbUrl, image.thumbUrl, image.mimeType);
  if (picture.error) {
    return (
      <div className="media-lightbox-error" role="alert">
        <ImageOff aria-hidden="true" />
        <span>{LIGHTBOX_TEXTS.failed}</span>
        <button type="button" className="media-retry-button" onClick={picture.retry}>
          {LIGHTBOX_TEXTS.retry}
        </button>
      </div>
    );
  }
  return (
    <>
      {picture.source !== null && (
        <img
          className={picture.loaded ? 'media-lightbox-image is-loaded' : 'media-lightbox-image'}
          src={picture.source}
          alt={LIGHTBOX_TEXTS.alt}
          decoding="async"
          onLoad={picture.onLoad}
          onError={picture.onError}
        />
      )}
      {!picture.loaded && (
        <span className="media-lightbox-loading" role="status">
          {LIGHTBOX_TEXTS.loading}
        </span>
      )}
    </>
  );
}

export interface MediaLightboxProps {
  readonly images: readonly MediaAsset[];
  readonly index: number;
  readonly open: boolean;
  readonly onIndexChange: (index: number) => void;
  readonly onClose: () => void;
}

export function MediaLightbox({ images, index, open, onIndexChange, onClose }: MediaLightboxProps) {
  const { closeButtonRef, dialogProps } = useMediaDialog(open, onClose);
  const count = images.length;
  const position = index + 1;
  const image = images[index];
  const several = count > 1;
  const move = (step: number) => {
    onIndexChange((index + step + count) % count);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (!open) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    } else if (several && event.key === 'ArrowLeft') {
      event.preventDefault();
      move(-1);
    } else if (several && event.key === 'ArrowRight') {
      event.preventDefault();
      move(1);
    }
  };

  return createPortal(
    <dialog
      {...dialogProps}
      className="media-lightbox"
      aria-label={`Rasm ${position}/${count}`}
      onKeyDown={onKeyDown}
    >
      <header className="media-lightbox-header">
        <span role="status">{`Rasm · ${position} / ${count}`}</span>
        <button
          ref={closeButtonRef}
          type="button"
          className="media-dialog-close"
          aria-label={LIGHTBOX_TEXTS.close}
          title={LIGHTBOX_TEXTS.closeTip}
          onClick={onClose}
        >
          <X aria-hidden="true" />
        </button>
      </header>
      <div className="media-lightbox-stage">
        {several && (
          <button
            type="button"
            className="media-lightbox-arrow"
            aria-label={LIGHTBOX_TEXTS.previous}
            title={LIGHTBOX_TEXTS.previousTip}
            onClick={() => {
              move(-1);
            }}
          >
            <ChevronLeft aria-hidden="true" />
          </button>
        )}
        <div className="media-lightbox-picture">
          {image && open && <LightboxImage key={image.id} image={image} />}
        </div>
        {several && (
          <button
            type="button"
            className="media-lightbox-arrow"
            aria-label={LIGHTBOX_TEXTS.next}
            title={LIGHTBOX_TEXTS.nextTip}
            onClick={() => {
              move(1);
            }}
          >
            <ChevronRight aria-hidden="true" />
          </button>
        )}
      </div>
    </dialog>,
    document.body,
  );
}
