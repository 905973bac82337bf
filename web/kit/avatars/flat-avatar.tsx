import { useState } from 'react';
import { joinClassNames } from '../join-class-names';
import { avatarInitials } from './avatar-identity';
import { profileArtLabel, profileArtUrl } from './profile-art';

type ImageState = { readonly src: string; readonly loaded: boolean } | null;

// Pictures that have loaded in this page: a row scrolled back into view draws its picture at
// once, without hiding it for a frame and drawing the row a second time when it loads again.
// Forgotten all at once past a bound, so a long session does not keep every address it met.
const LOADED_LIMIT = 4_000;
const loadedSources = new Set<string>();

function noteLoaded(src: string): void {
  if (loadedSources.size >= LOADED_LIMIT) loadedSources.clear();
  loadedSources.add(src);
}

/** Forgets the pictures seen loading, as a new page would (tests start each case so). */
export function forgetLoadedPictures(): void {
  loadedSources.clear();
}

function knownState(src: string | null): ImageState {
  return src !== null && loadedSources.has(src) ? { src, loaded: true } : null;
}

export interface FlatAvatarProps {
  readonly src: string | null;
  readonly name: string;
  readonly profileStyle: string | null | undefined;
  /** Sizes and places it; the colour slot is an attribute of the element around it. */
  readonly className: string;
}

/**
 * An avatar as one element that looks like the kit's: the initials are drawn by the stylesheet
 * (hidden from assistive technology, as the kit's are) and a picture lies over them. Long lists
 * mount their rows by the screenful, so it does without the kit avatar's wrappers and fallback
 * timer: the initials wait for a loading picture in CSS.
 */
export function FlatAvatar({ src, name, profileStyle, className }: FlatAvatarProps) {
  const [image, setImage] = useState<ImageState>(() => knownState(src));
  const settled = image?.src === src ? image : knownState(src);
  const failed = settled?.loaded === false;
  const loaded = settled?.loaded === true;
  const art = profileArtUrl(profileStyle);
  let imageState: 'loading' | 'loaded' | undefined;
  if (src !== null && !failed) imageState = loaded ? 'loaded' : 'loading';
  return (
    <span
      className={joinClassNames('avatar-root flat-avatar', className)}
      data-initials={avatarInitials(name)}
      data-image={imageState}
      title={
        art !== null && profileStyle ? `${profileArtLabel(profileStyle)} avatar statusi` : undefined
      }
    >
      {imageState !== undefined && (
        <img
          key={src}
          className="flat-avatar-image"
          src={src ?? undefined}
          alt=""
          // Decoded off the main thread: a screenful of new rows brings a screenful of pictures.
          decoding="async"
          hidden={!loaded}
          onLoad={() => {
            if (src === null) return;
            noteLoaded(src);
            if (!loaded) setImage({ src, loaded: true });
          }}
          onError={() => {
            if (src !== null) setImage({ src, loaded: false });
          }}
        />
      )}
      {art !== null && <img className="avatar-status-art" src={art} alt="" aria-hidden="true" />}
    </span>
  );
}
