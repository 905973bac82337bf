import { useEffect, useState } from 'react';
import { joinClassNames } from '../join-class-names';
import { avatarColorSlot, avatarInitials } from './avatar-identity';
import { profileArtLabel, profileArtUrl } from './profile-art';

export type AvatarSize = 'xs' | 'sm' | 'md' | 'lg' | 'xl';

/** How long the initials wait for an image, so a quickly loading one does not flash them. */
export const AVATAR_FALLBACK_DELAY_MS = 100;
export const ONLINE_LABEL = 'Onlayn';

type ImageStatus = 'loading' | 'loaded' | 'error';

export interface AvatarProps {
  readonly src?: string | null;
  readonly name?: string | null;
  readonly size?: AvatarSize;
  readonly online?: boolean;
  /** A profile style name; its picture is drawn at the avatar's corner. */
  readonly profileStyle?: string | null;
  readonly className?: string;
}

// The image stays in the tree (hidden) while it loads so its load and error events can be heard.
function useImageStatus(src: string | null) {
  const [state, setState] = useState<{ src: string | null; status: ImageStatus }>({
    src,
    status: 'loading',
  });
  const status: ImageStatus = state.src === src ? state.status : 'loading';
  const settle = (next: ImageStatus) => {
    setState({ src, status: next });
  };
  return {
    status,
    onLoad: () => {
      settle('loaded');
    },
    onError: () => {
      settle('error');
    },
  };
}

/** Whether `delayMs` passed since `resetKey` was last set; no timer runs without a key. */
function useDelayElapsed(delayMs: number, resetKey: string | null): boolean {
  const [elapsedFor, setElapsedFor] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    // Nothing to wait for: the initials show at once, and lists mount many avatars at a time.
    if (resetKey === null) return;
    const timer = window.setTimeout(() => {
      setElapsedFor(resetKey);
    }, delayMs);
    return () => {
      window.clearTimeout(timer);
    };
  }, [delayMs, resetKey]);
  return elapsedFor === resetKey;
}

export function Avatar({ src, name, size = 'md', online, profileStyle, className }: AvatarProps) {
  const source = src || null;
  const image = useImageStatus(source);
  const delayElapsed = useDelayElapsed(AVATAR_FALLBACK_DELAY_MS, source);
  const styleArt = profileArtUrl(profileStyle);
  const showImage = source !== null && image.status === 'loaded';
  const showFallback = !showImage && (source === null || delayElapsed || image.status === 'error');

  return (
    <span
      className={joinClassNames(
        'avatar-wrap',
        `avatar-${size}`,
        styleArt !== null && 'avatar-with-status',
        className,
      )}
      data-avatar-color={avatarColorSlot(name)}
      title={
        styleArt !== null && profileStyle
          ? `${profileArtLabel(profileStyle)} avatar statusi`
          : undefined
      }
    >
      <span className="avatar-root">
        {source !== null && image.status !== 'error' ? (
          <img
            key={source}
            className="avatar-image"
            src={source}
            alt=""
            hidden={!showImage}
            onLoad={image.onLoad}
            onError={image.onError}
          />
        ) : null}
        {showFallback ? (
          <span className="avatar-fallback" aria-hidden="true">
            {avatarInitials(name)}
          </span>
        ) : null}
      </span>
      {styleArt !== null ? (
        <img className="avatar-status-art" src={styleArt} alt="" aria-hidden="true" />
      ) : null}
      {online ? <span className="avatar-presence" role="img" aria-label={ONLINE_LABEL} /> : null}
    </span>
  );
}
