import { useQuery } from '@tanstack/react-query';
import { Lock, MapPin, Pin, X } from 'lucide-react';
import { useRef, useState, type KeyboardEvent } from 'react';
import { MembersDialog } from '../conversation';
import { errorMessage } from '../service/api-error';
import { getUserProfile, listPinnedMessages } from '../service/endpoints';
import { queryKeys } from '../service/query-keys';
import { useSessionStore } from '../service/session-store';
import type { Conversation, Message, UserProfile, UserSummary } from '../service/types';
import {
  Avatar,
  ProfileMark,
  profileArtLabel,
  profileArtUrl,
  profileBackgroundStyle,
} from '../shell/avatars';
import {
  Button,
  ConversationActionConfirmation,
  conversationAvatarUrl,
  conversationTitle,
  IconButton,
  type ConfirmationKind,
} from '../shell/kit';
import { workspaceStore } from '../shell/workspace-store';
import { useConversationAction, type ConversationAction } from './conversation-actions';

export const INSPECTOR_TEXTS = {
  label: 'Suhbat tafsilotlari',
  heading: 'Tafsilotlar',
  close: 'Yopish',
  loading: 'Tafsilotlar yuklanmoqda…',
  loadFailed: "Tafsilotlarni yuklab bo'lmadi.",
  retry: 'Qayta urinish',
  hero: 'Profil',
  member: "Tavlo a'zosi",
  channel: 'Kanal',
  business: 'Biznes suhbati',
  group: 'Guruh suhbati',
  about: 'Profil haqida',
  privateProfile: ' Shaxsiy profil',
  styleSuffix: ' avatar statusi',
  showcase: 'Avatar statuslari',
  participants: 'Ishtirokchilar',
  all: 'Barchasi',
  allParticipants: 'Barcha ishtirokchilar',
  options: 'Suhbat tanlovlari',
  saving: 'Saqlanmoqda…',
  stale: "Tafsilotlar yangilanmadi. Oxirgi ma'lumotlar ko'rsatilmoqda.",
  reload: 'Qayta yuklash',
  saved: "O'zgarish saqlandi.",
  search: 'Qidirish',
  files: 'Fayllar',
  unpin: 'Qadalganlardan olish',
  pin: 'Suhbatni qadash',
  unmute: 'Bildirishnomalarni yoqish',
  mute: "Bildirishnomalarni o'chirish",
  manageMembers: "A'zolarni boshqarish",
  unarchive: 'Arxivdan chiqarish',
  archive: 'Arxivlash',
  release: 'Umumiy navbatga qaytarish',
  assign: "O'zimga biriktirish",
  queue: 'Navbat',
  reopen: 'Qayta ochish',
  resolve: 'Yakunlandi deb belgilash',
  pinned: 'Qadalgan xabarlar',
  pinsLoading: 'Yuklanmoqda…',
  noPins: "Hozircha qadalgan xabar yo'q.",
  attachment: 'Biriktirilgan fayl',
  message: 'Xabar',
  tavlo: 'Tavlo',
  accept: 'Qabul qilish',
  decline: 'Rad etish',
  leave: 'Suhbatni tark etish',
  clear: 'Tarixni tozalash',
} as const;

const PROMPTS: Readonly<Record<'decline' | 'leave' | 'clear', string>> = {
  decline: "Bu xabar so'rovini rad etasizmi?",
  leave: 'Suhbatni tark etasizmi?',
  clear: "Bu suhbat tarixini o'zingiz uchun tozalaysizmi?",
};

export const PROFILE_FRESH_MS = 5 * 60_000;
const DEFAULT_PATTERN = 'aurora';
const MEMBER_FACES = 5;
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

export function pinnedSender(message: Pick<Message, 'sender' | 'senderBusiness'>): string {
  return message.sender?.displayName ?? message.senderBusiness?.name ?? INSPECTOR_TEXTS.tavlo;
}

export function pinnedText(message: Pick<Message, 'body' | 'attachments'>): string {
  if (message.body !== null && message.body !== '') return message.body;
  return message.attachments.length > 0 ? INSPECTOR_TEXTS.attachment : INSPECTOR_TEXTS.message;
}

export interface InspectorPanelProps {
  readonly data: Conversation;
  readonly onClose: () => void;
  readonly onJump: (messageId: string) => void;
  readonly refreshFailed: boolean;
  readonly onRefresh: () => void;
}

function ArtPicture({ name, className }: { readonly name: string; readonly className: string }) {
  const url = profileArtUrl(name);
  if (url === null) return null;
  const label = profileArtLabel(name);
  return <img className={className} src={url} alt={label} title={label} />;
}

function Hero({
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

function AboutProfile({ profile }: { readonly profile: UserProfile }) {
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

function Participants({
  conversation,
  onOpenMembers,
}: {
  readonly conversation: Conversation;
  readonly onOpenMembers: () => void;
}) {
  const managed = conversation.type === 'GROUP' || conversation.type === 'CHANNEL';
  const extra = conversation.memberCount - MEMBER_FACES;
  return (
    <section className="inspector-section" aria-label={INSPECTOR_TEXTS.participants}>
      <div className="inspector-section-heading">
        <h4>{`${INSPECTOR_TEXTS.participants} (${String(conversation.memberCount)})`}</h4>
        {managed && (
          <button type="button" className="inspector-link" onClick={onOpenMembers}>
            {INSPECTOR_TEXTS.all}
          </button>
        )}
      </div>
      <div className="inspector-faces">
        {conversation.memberPreview.slice(0, MEMBER_FACES).map((member) => (
          <span key={member.id} title={member.displayName}>
            <Avatar
              size="sm"
              src={member.avatarThumbUrl ?? member.avatarUrl}
              name={member.displayName}
            />
          </span>
        ))}
        {extra > 0 && (
          <button type="button" className="inspector-more-members" onClick={onOpenMembers}>
            {/* Seen: the count; heard: what the button opens. */}
            <span aria-hidden="true">{`+${String(extra)}`}</span>
            <span className="sr-only">{INSPECTOR_TEXTS.allParticipants}</span>
          </button>
        )}
      </div>
    </section>
  );
}

function PinnedMessages({
  conversationId,
  onJump,
}: {
  readonly conversationId: string;
  readonly onJump: (messageId: string) => void;
}) {
  const pins = useQuery({
    queryKey: queryKeys.pins.of(conversationId),
    queryFn: () => listPinnedMessages(conversationId),
  });
  let body;
  if (pins.isPending) body = <p>{INSPECTOR_TEXTS.pinsLoading}</p>;
  else if (pins.isError) body = <p role="alert">{errorMessage(pins.error)}</p>;
  else if (pins.data.length === 0) body = <p>{INSPECTOR_TEXTS.noPins}</p>;
  else {
    body = (
      <ul className="inspector-pins">
        {pins.data.map((message) => (
          <li key={message.id}>
            <button
              type="button"
              className="inspector-pin"
              onClick={() => {
                onJump(message.id);
              }}
            >
              <strong>{pinnedSender(message)}</strong>
              <span>{pinnedText(message)}</span>
            </button>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <section className="inspector-section" aria-label={INSPECTOR_TEXTS.pinned}>
      <h4>
        <Pin size={14} aria-hidden="true" />
        {INSPECTOR_TEXTS.pinned}
      </h4>
      {body}
    </section>
  );
}

type Confirming = 'decline' | 'leave' | 'clear';

export function InspectorPanel({
  data,
  onClose,
  onJump,
  refreshFailed,
  onRefresh,
}: InspectorPanelProps) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? null);
  const counterpart = data.type === 'DM' ? data.counterpart : null;
  // A DM whose other person is gone has no profile to ask for.
  const profileQuery = useQuery({
    queryKey: ['public-profile', counterpart?.id ?? ''],
    queryFn: () => getUserProfile(counterpart?.id ?? ''),
    enabled: counterpart !== null,
    staleTime: PROFILE_FRESH_MS,
  });
  const full = counterpart === null ? null : (profileQuery.data ?? null);
  const profile: UserSummary | null = full ?? counterpart;
  const feedbackRef = useRef<HTMLParagraphElement>(null);
  const [membersOpen, setMembersOpen] = useState(false);
  const [confirming, setConfirming] = useState<Confirming | null>(null);
  const action = useConversationAction(data, {
    onDeparted: () => {
      setConfirming(null);
      onClose();
    },
  });
  const running = action.isPending;

  const run = (name: ConversationAction) => {
    feedbackRef.current?.focus();
    action.mutate(name);
  };
  const confirm = (kind: Confirming) => {
    action.reset();
    setConfirming(kind);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Escape' || confirming !== null || membersOpen) return;
    event.preventDefault();
    onClose();
  };

  let feedback = <> </>;
  let alert = false;
  if (running) feedback = <>{INSPECTOR_TEXTS.saving}</>;
  else if (action.isError) {
    feedback = <>{errorMessage(action.error)}</>;
    alert = true;
  } else if (refreshFailed) {
    alert = true;
    feedback = (
      <>
        {INSPECTOR_TEXTS.stale}{' '}
        <button
          type="button"
          className="inspector-link"
          onClick={() => {
            feedbackRef.current?.focus();
            onRefresh();
          }}
        >
          {INSPECTOR_TEXTS.reload}
        </button>
      </>
    );
  } else if (action.isSuccess) feedback = <>{INSPECTOR_TEXTS.saved}</>;

  const { viewer } = data;
  const groupLike = data.type === 'GROUP' || data.type === 'CHANNEL';
  const staffBusiness = viewer.isStaff && data.business !== null;
  const assignedToViewer = data.assignedTo !== null && data.assignedTo.id === viewerId;

  return (
    <aside
      className="conversation-inspector"
      aria-label={INSPECTOR_TEXTS.label}
      onKeyDown={onKeyDown}
    >
      <header className="inspector-heading">
        <h2>{INSPECTOR_TEXTS.heading}</h2>
        <IconButton label={INSPECTOR_TEXTS.close} onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </IconButton>
      </header>
      <Hero conversation={data} profile={profile} full={full} />
      {full !== null && <AboutProfile profile={full} />}
      {data.type !== 'DM' && (
        <Participants
          conversation={data}
          onOpenMembers={() => {
            setMembersOpen(true);
          }}
        />
      )}
      <section className="inspector-section" aria-label={INSPECTOR_TEXTS.options}>
        <h4>{INSPECTOR_TEXTS.options}</h4>
        <p
          ref={feedbackRef}
          className="inspector-feedback"
          tabIndex={-1}
          role={alert ? 'alert' : 'status'}
        >
          {feedback}
        </p>
        <div className="inspector-actions">
          <Button
            variant="secondary"
            onClick={() => {
              onClose();
              workspaceStore.getState().setConversationSearchOpen(true);
            }}
          >
            {INSPECTOR_TEXTS.search}
          </Button>
          <Button
            variant="secondary"
            onClick={() => {
              onClose();
              workspaceStore.getState().setRail('files');
            }}
          >
            {INSPECTOR_TEXTS.files}
          </Button>
          <Button
            variant="secondary"
            disabled={running}
            onClick={() => {
              run('pin');
            }}
          >
            {viewer.isPinned ? INSPECTOR_TEXTS.unpin : INSPECTOR_TEXTS.pin}
          </Button>
          <Button
            variant="secondary"
            disabled={running}
            onClick={() => {
              run('mute');
            }}
          >
            {viewer.notifyLevel === 'NONE' ? INSPECTOR_TEXTS.unmute : INSPECTOR_TEXTS.mute}
          </Button>
        </div>
        <div className="inspector-rows">
          {groupLike && (
            <button
              type="button"
              className="inspector-row"
              onClick={() => {
                setMembersOpen(true);
              }}
            >
              {INSPECTOR_TEXTS.manageMembers}
            </button>
          )}
          <button
            type="button"
            className="inspector-row"
            disabled={running}
            onClick={() => {
              run('archive');
            }}
          >
            {viewer.isArchived ? INSPECTOR_TEXTS.unarchive : INSPECTOR_TEXTS.archive}
          </button>
          {staffBusiness && (
            <>
              <button
                type="button"
                className="inspector-row"
                disabled={running}
                onClick={() => {
                  run('assign');
                }}
              >
                {assignedToViewer ? INSPECTOR_TEXTS.release : INSPECTOR_TEXTS.assign}{' '}
                <strong>{data.assignedTo?.displayName ?? INSPECTOR_TEXTS.queue}</strong>
              </button>
              <button
                type="button"
                className="inspector-row"
                disabled={running}
                onClick={() => {
                  run('status');
                }}
              >
                {data.status === 'RESOLVED' ? INSPECTOR_TEXTS.reopen : INSPECTOR_TEXTS.resolve}{' '}
                <strong>{data.status ?? 'OPEN'}</strong>
              </button>
            </>
          )}
        </div>
      </section>
      <PinnedMessages conversationId={data.id} onJump={onJump} />
      <div className="inspector-departure">
        {viewer.isRequest ? (
          <>
            <Button
              disabled={running}
              onClick={() => {
                run('accept');
              }}
            >
              {INSPECTOR_TEXTS.accept}
            </Button>
            <Button
              variant="secondary"
              disabled={running}
              onClick={() => {
                confirm('decline');
              }}
            >
              {INSPECTOR_TEXTS.decline}
            </Button>
          </>
        ) : groupLike ? (
          <Button
            variant="danger"
            disabled={running}
            onClick={() => {
              confirm('leave');
            }}
          >
            {INSPECTOR_TEXTS.leave}
          </Button>
        ) : (
          <Button
            variant="danger"
            disabled={running}
            onClick={() => {
              confirm('clear');
            }}
          >
            {INSPECTOR_TEXTS.clear}
          </Button>
        )}
      </div>
      {confirming !== null && (
        <ConversationActionConfirmation
          kind={confirming satisfies ConfirmationKind}
          name={conversationTitle(data)}
          prompt={PROMPTS[confirming]}
          busy={running}
          error={action.isError ? errorMessage(action.error) : null}
          onConfirm={() => {
            action.mutate(confirming);
          }}
          onClose={() => {
            setConfirming(null);
          }}
        />
      )}
      <MembersDialog
        conversation={data}
        open={membersOpen}
        onClose={() => {
          setMembersOpen(false);
        }}
      />
    </aside>
  );
}
