export { Avatar, AVATAR_FALLBACK_DELAY_MS, type AvatarProps, type AvatarSize } from './avatar';
export { avatarColorSlot, avatarInitials } from './avatar-identity';
export { FlatAvatar, type FlatAvatarProps } from './flat-avatar';
export {
  PROFILE_ART_IMAGES,
  PROFILE_ART_LABELS,
  profileArtLabel,
  profileArtUrl,
} from './profile-art';
export {
  DEFAULT_PROFILE_BACKGROUND,
  PROFILE_BACKGROUND_PALETTES,
  profileBackgroundPalette,
  profileBackgroundStyle,
  type ProfileBackgroundPalette,
} from './profile-background';
export { chooseProfileMark, ProfileMark, type ProfileMarkProps } from './profile-mark';
