// The business's cover in a 16:9 frame, the last picture kept beneath a new one until it loads.
import { ImageOff, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useImageSource } from '../../conversation';
import type { MediaAsset } from '../../service/types';
import { Button } from '../../kit';

export const COVER_IMAGE_TEXTS = {
  frame: "Muqova ko'rinishi",
  alt: 'Biznes muqovasi',
  none: "Muqova rasmi hali yo'q",
  opening: 'Rasm ochilmoqda…',
  failed: "Muqova rasmini ko'rsatib bo'lmadi",
  reopen: 'Rasmni qayta ochish',
} as const;

const DEFAULT_COVER_TYPE = 'image/jpeg';

/** The cover in a 16:9 frame; the last picture shown stays beneath a new one until it loads. */
export function BusinessCoverImage({ media }: { readonly media: MediaAsset | undefined }) {
  const picture = useImageSource(
    media?.thumbUrl ?? media?.url,
    media?.url,
    media?.mimeType ?? DEFAULT_COVER_TYPE,
  );
  const [shownBefore, setShownBefore] = useState<string | null>(null);
  const [frame, setFrame] = useState<HTMLDivElement | null>(null);
  const fresh = picture.source !== null && picture.loaded;
  let placeholder = null;
  if (media === undefined) {
    placeholder = (
      <span className="business-cover-placeholder">
        <ImageOff aria-hidden="true" size={22} />
        {COVER_IMAGE_TEXTS.none}
      </span>
    );
  } else if (picture.error) {
    placeholder = (
      <span className="business-cover-placeholder" role="alert">
        {COVER_IMAGE_TEXTS.failed}
        <Button
          variant="secondary"
          onClick={() => {
            // The image frame keeps focus while the picture is tried again.
            frame?.focus({ preventScroll: true });
            picture.retry();
          }}
        >
          {COVER_IMAGE_TEXTS.reopen}
        </Button>
      </span>
    );
  } else if (!picture.loaded && shownBefore === null) {
    placeholder = (
      <span className="business-cover-placeholder" role="status">
        <Loader2 className="spin" aria-hidden="true" size={18} />
        {COVER_IMAGE_TEXTS.opening}
      </span>
    );
  }
  return (
    <div
      ref={setFrame}
      className="business-cover-image"
      role="group"
      aria-label={COVER_IMAGE_TEXTS.frame}
      tabIndex={-1}
    >
      {shownBefore !== null && !fresh && media !== undefined ? (
        <img className="business-cover-previous" src={shownBefore} alt="" aria-hidden="true" />
      ) : null}
      {media !== undefined && picture.source !== null ? (
        <img
          key={picture.source}
          className="business-cover-current"
          data-loaded={picture.loaded || undefined}
          src={picture.source}
          alt={COVER_IMAGE_TEXTS.alt}
          onLoad={() => {
            picture.onLoad();
            setShownBefore(picture.source);
          }}
          onError={picture.onError}
        />
      ) : null}
      {placeholder}
    </div>
  );
}
