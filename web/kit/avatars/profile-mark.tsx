import { BadgeCheck, ShieldCheck, TriangleAlert } from 'lucide-react';
import { profileArtLabel, profileArtUrl } from './profile-art';

export const PROFILE_MARK_SIZE = 16;

export interface ProfileMarkProps {
  readonly profileBadge?: string | null;
  readonly profileStyle?: string | null;
  readonly isVerified?: boolean;
  readonly isOfficial?: boolean;
  readonly isSpam?: boolean;
}

type ChosenMark =
  | { readonly kind: 'spam' }
  | { readonly kind: 'art'; readonly name: string; readonly url: string }
  | { readonly kind: 'official' }
  | { readonly kind: 'verified' }
  | { readonly kind: 'none' };

function artOf(name: string | null | undefined): ChosenMark | null {
  const url = profileArtUrl(name);
  return name && url !== null ? { kind: 'art', name, url } : null;
}

/** The one mark shown after a user's name: a spam flag hides every badge. */
export function chooseProfileMark({
  profileBadge,
  profileStyle,
  isVerified = false,
  isOfficial = false,
  isSpam = false,
}: ProfileMarkProps): ChosenMark {
  if (isSpam) return { kind: 'spam' };
  const art = artOf(profileBadge) ?? artOf(profileStyle);
  if (art) return art;
  if (isOfficial) return { kind: 'official' };
  if (isVerified) return { kind: 'verified' };
  return { kind: 'none' };
}

export function ProfileMark(props: ProfileMarkProps) {
  const mark = chooseProfileMark(props);
  switch (mark.kind) {
    case 'spam':
      return (
        <TriangleAlert
          className="profile-mark profile-mark-spam"
          size={PROFILE_MARK_SIZE}
          role="img"
          aria-label="Spam deb belgilangan"
        />
      );
    case 'art':
      return (
        <img
          className="profile-mark profile-mark-art"
          src={mark.url}
          width={PROFILE_MARK_SIZE}
          height={PROFILE_MARK_SIZE}
          alt={`${profileArtLabel(mark.name)} profil nishoni`}
        />
      );
    case 'official':
      return (
        <ShieldCheck
          className="profile-mark profile-mark-official"
          size={PROFILE_MARK_SIZE}
          role="img"
          aria-label="Rasmiy hisob"
        />
      );
    case 'verified':
      return (
        <BadgeCheck
          className="profile-mark profile-mark-verified"
          size={PROFILE_MARK_SIZE}
          role="img"
          aria-label="Tasdiqlangan hisob"
        />
      );
    case 'none':
      return null;
  }
}
