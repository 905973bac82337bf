import { useState } from 'react';
import { avatarInitials, profileArtLabel, profileArtUrl } from '../../shell/avatars';

type ImageState = { readonly src: string; readonly loaded: boolean } | null;

export interface SenderAvatarProps {
  readonly src: string | null;
  readonly name: string;
  readonly profileStyle: string | null;
}

/**
 * The sender's avatar as one element that looks like the kit's small avatar: the initials are
 * drawn by the stylesheet (hidden from assistive technology, as the kit's are) and a picture lies
 * over them. Every scroll step mounts a screenful of rows, so it does without the kit avatar's
 * wrappers and fallback timer: the initials wait for a loading picture in CSS. Its colour slot
 * is an attribute of the element around it (`avatarColorSlot` of the same name).
 */
export function SenderAvatar({ src, name, profileStyle }: SenderAvatarProps) {
  const [image, setImage] = useState<ImageState>(null);
  const settled = image?.src === src ? image : null;
  const failed = settled?.loaded === false;
  const loaded = settled?.loaded === true;
  const art = profileArtUrl(profileStyle);
  let imageState: 'loading' | 'loaded' | undefined;
  if (src !== null && !failed) imageState = loaded ? 'loaded' : 'loading';
  return (
    <span
      className="avatar-root message-sender-avatar"
      data-initials={avatarInitials(name)}
      data-image={imageState}
      title={
        art !== null && profileStyle ? `${profileArtLabel(profileStyle)} avatar statusi` : undefined
      }
    >
      {imageState !== undefined && (
        <img
          key={src}
          className="message-sender-avatar-image"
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
