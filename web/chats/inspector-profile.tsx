// The inspector's top: who the conversation is with, and a person's public profile.
import { Lock, MapPin } from 'lucide-react';
import type { Conversation, UserProfile, UserSummary } from '../service/types';
import {
  Avatar,
  ProfileMark,
  profileArtLabel,
  profileArtUrl,
  profileBackgroundStyle,
} from '../kit/avatars';
import { conversationAvatarUrl, conversationTitle } from '../kit';
import { INSPECTOR_TEXTS } from './inspector-texts';

const DEFAULT_PATTERN = 'aurora';
const SHOWCASE_MAX = 6;

/** The profile style and showcase styles that have pictures, without repeats. */
export function profileArtList(
  profile: Pick<UserProfile, 'profileStyle' | 'profileStyleShowcase'> | null,
): string[] {
  if (profile === null) return [];
  const names: (string | null)[] = [
    profile.profileStyle ?? null,
    ...profile.profileStyleShowcase.slice(0, SHOWCASE_MAX),
  ];
  const list: string[] = [];
  for (const name of names) {
    if (name !== null && profileArtUrl(name) !== null && !list.includes(name)) list.push(name);
  }
  return list;
}

export function conversationKindLine(
  conversation: Pick<Conversation, 'type' | 'business'>,
  username: string | null,
): string {
  if (conversation.type === 'DM')
    return username !== null ? `@${username}` : INSPECTOR_TEXTS.member;
  if (conversation.type === 'CHANNEL') return INSPECTOR_TEXTS.channel;
  if (conversation.business !== null) return INSPECTOR_TEXTS.business;
  return INSPECTOR_TEXTS.group;
}

function ArtPicture({ name, className }: { readonly name: string; readonly className: string }) {
  const url = profileArtUrl(name);
  if (url === null) return null;
  const label = profileArtLabel(name);
  return <img className={className} src={url} alt={label} title={label} />;
}

export function InspectorHero({
  conversation,
  profile,
  full,
}: {
  readonly conversation: Conversation;
  readonly profile: UserSummary | null;
  readonly full: UserProfile | null;
}) {
  const title = conversationTitle(conversation);
  const art = profileArtList(
    full ??
      (profile === null
        ? null
        : { profileStyle: profile.profileStyle ?? null, profileStyleShowcase: [] }),
  );
  const pattern = full?.profileBackground ?? DEFAULT_PATTERN;
  const first = art[0];
  return (
    <section className="inspector-hero" aria-label={INSPECTOR_TEXTS.hero}>
      <div
        className="inspector-cover"
        data-pattern={pattern}
        style={profileBackgroundStyle(pattern)}
      >
        {art.length > 1 &&
          art
            .slice(1, 4)
            .map((name) => <ArtPicture key={name} name={name} className="inspector-cover-art" />)}
      </div>
      <div className="inspector-identity">
        <Avatar
          size="xl"
          src={profile?.avatarThumbUrl ?? conversationAvatarUrl(conversation)}
          name={title}
          profileStyle={profile?.profileStyle}
        />
        {first !== undefined && <ArtPicture name={first} className="inspector-identity-art" />}
      </div>
      <h3 className="inspector-title">
        <span>{title}</span>
        {profile !== null ? (
          <ProfileMark
            profileBadge={profile.profileBadge}
            profileStyle={profile.profileStyle}
            isVerified={profile.isVerified}
            isOfficial={profile.isOfficial}
          />
        ) : (
          conversation.business?.isVerified === true && (
            <span className="verified-mark" title="Tasdiqlangan">
              ✓
            </span>
          )
        )}
      </h3>
      <p className="inspector-kind">
        {conversationKindLine(conversation, profile?.username ?? null)}
      </p>
      {conversation.type !== 'DM' && conversation.topic !== null && (
        <p className="inspector-topic">{conversation.topic}</p>
      )}
    </section>
  );
}

export function AboutProfile({ profile }: { readonly profile: UserProfile }) {
  const active = profile.profileStyle ?? null;
  const activeUrl = active === null ? null : profileArtUrl(active);
  const showcase = profile.profileStyleShowcase.filter((name) => profileArtUrl(name) !== null);
  return (
    <section className="inspector-section" aria-label={INSPECTOR_TEXTS.about}>
      <h4>{INSPECTOR_TEXTS.about}</h4>
      {profile.bio !== null && profile.bio !== '' && <p className="inspector-bio">{profile.bio}</p>}
      {profile.city !== null && (
        <p className="inspector-fact">
          <MapPin size={14} aria-hidden="true" />
          {profile.city.nameUz}
        </p>
      )}
      {profile.isPrivate && (
        <p className="inspector-fact">
          <Lock size={14} aria-hidden="true" />
          {INSPECTOR_TEXTS.privateProfile}
        </p>
      )}
      {active !== null && activeUrl !== null && (
        <p className="inspector-fact">
          <img className="inspector-style-art" src={activeUrl} alt="" />
          {profileArtLabel(active)}
          {INSPECTOR_TEXTS.styleSuffix}
        </p>
      )}
      {showcase.length > 0 && (
        <>
          <h5>{INSPECTOR_TEXTS.showcase}</h5>
          <div className="inspector-showcase">
            {showcase.map((name) => (
              <ArtPicture key={name} name={name} className="inspector-showcase-art" />
            ))}
          </div>
        </>
      )}
    </section>
  );
}
