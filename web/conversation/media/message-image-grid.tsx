// The pictures of a message: up to four tiles (the fourth says how many more), each loading its
// thumbnail first; pressing one opens the lightbox over every picture.
import { RotateCw } from 'lucide-react';
import { useRef, useState, type CSSProperties } from 'react';
import type { MediaAsset } from '../../service/types';
import { MediaLightbox } from './lightbox';
import { clampedAspectRatio } from './media-geometry';
import { useImageSource } from './use-image-source';
import { returnFocusAfterDialog } from './use-media-dialog';

export const MAX_IMAGE_TILES = 4;
export const IMAGE_TILE_TEXTS = {
  alt: 'Xabarga biriktirilgan rasm',
  view: "Rasmni ko'rish",
  reload: 'Rasmni qayta yuklash',
  reloadTip: 'Qayta yuklash',
  loading: 'Rasm yuklanmoqda…',
} as const;

const DOMINANT_COLOR = /^#[0-9a-fA-F]{6}$/;

interface ImageTileProps {
  readonly image: MediaAsset;
  readonly position: number;
  readonly count: number;
  readonly onOpen: (tile: HTMLButtonElement) => void;
}

function ImageTile({ image, position, count, onOpen }: ImageTileProps) {
  const picture = useImageSource(image.thumbUrl ?? image.url, image.url, image.mimeType);
  const ratio = count === 1 ? clampedAspectRatio(image.width, image.height) : null;
  const style: CSSProperties = {};
  if (image.dominantColor && DOMINANT_COLOR.test(image.dominantColor)) {
    style.backgroundColor = image.dominantColor;
  }
  if (ratio !== null) style.aspectRatio = String(ratio);
  const more = position === MAX_IMAGE_TILES ? count - MAX_IMAGE_TILES : 0;
  const place = `${position}/${count}`;

  // The overlays sit beside the button, not in it: its name is the one the user hears.
  return (
    <div className="message-image-cell" style={style}>
      <button
        type="button"
        className="message-image-tile"
        aria-label={`${picture.error ? IMAGE_TILE_TEXTS.reload : IMAGE_TILE_TEXTS.view} ${place}`}
        title={picture.error ? IMAGE_TILE_TEXTS.reloadTip : IMAGE_TILE_TEXTS.view}
        aria-busy={!picture.loaded && !picture.error}
        onClick={(event) => {
          if (picture.error) picture.retry();
          else onOpen(event.currentTarget);
        }}
      >
        {picture.source !== null && (
          <img
            className={picture.loaded ? 'is-loaded' : undefined}
            src={picture.source}
            alt={IMAGE_TILE_TEXTS.alt}
            loading="lazy"
            decoding="async"
            onLoad={picture.onLoad}
            onError={picture.onError}
          />
        )}
      </button>
      {picture.error ? (
        <span className="message-image-overlay">
          <RotateCw aria-hidden="true" /> {IMAGE_TILE_TEXTS.reloadTip}
        </span>
      ) : (
        !picture.loaded && (
          <span className="message-image-overlay" role="status">
            {IMAGE_TILE_TEXTS.loading}
          </span>
        )
      )}
      {more > 0 && <span className="message-image-more">{`+${more}`}</span>}
    </div>
  );
}

export function MessageImageGrid({ images }: { readonly images: readonly MediaAsset[] }) {
  const [lightboxCreated, setLightboxCreated] = useState(false);
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [shownIndex, setShownIndex] = useState(0);
  const openedFrom = useRef<HTMLButtonElement | null>(null);
  const count = images.length;
  if (count === 0) return null;

  return (
    <div
      className={`message-image-grid message-image-grid-${Math.min(count, MAX_IMAGE_TILES)}`}
      role="group"
      aria-label={`${count} ta rasm`}
    >
      {images.slice(0, MAX_IMAGE_TILES).map((image, index) => (
        <ImageTile
          key={image.id}
          image={image}
          position={index + 1}
          count={count}
          onOpen={(tile) => {
            openedFrom.current = tile;
            setLightboxCreated(true);
            setShownIndex(index);
            setOpenIndex(index);
          }}
        />
      ))}
      {lightboxCreated && (
        <MediaLightbox
          images={images}
          index={Math.min(shownIndex, count - 1)}
          open={openIndex !== null}
          onIndexChange={setShownIndex}
          onClose={() => {
            setOpenIndex(null);
            returnFocusAfterDialog(openedFrom.current);
          }}
        />
      )}
    </div>
  );
}
