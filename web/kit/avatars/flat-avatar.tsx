import { useState } from 'react';
import { joinClassNames } from '../join-class-names';
import { avatarInitials } from './avatar-identity';
import { profileArtLabel, profileArtUrl } from './profile-art';

type ImageState = { readonly src: string; readonly loaded: boolean } | null;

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
  const [image, setImage] = useState<ImageState>(null);
  const settled = image?.src === src ? image : null;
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
          hidden={!loaded}
          onLoad={() => {
            if (src !== null) setImage({ src, loaded: true });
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
