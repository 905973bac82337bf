import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, Hash, Info, Phone, Search, Users, Video } from 'lucide-react';
import { groupCallRequestStore, personCallRequestStore } from '../../calls';
import { getConversationGroupCall, getPresence } from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import type { Conversation } from '../../service/types';
import { Avatar, ProfileMark } from '../../kit/avatars';
import { conversationAvatarUrl, conversationTitle, formatServiceTime, IconButton } from '../../kit';
import { useWorkspaceStore } from '../../kit/workspace-store';
import { ConversationMembersPreview } from '../members/conversation-members-preview';
import { conversationQueryOptions } from './conversation-query';

export const PRESENCE_POLL_MS = 30_000;
export const GROUP_CALL_POLL_MS = 15_000;
export const ONLINE_NOW_TEXT = 'Hozir onlayn';
export const LAST_ACTIVE_PREFIX = 'Oxirgi faollik ';
export const PRESENCE_HIDDEN_TEXT = 'Holat yashirilgan';
export const JOIN_GROUP_CALL_PREFIX = "Qo'ng'iroqqa qo'shilish · ";
const BACK_TO_LIST_TEXT = "Suhbatlar ro'yxati";
const SEARCH_TEXT = 'Suhbatda qidirish';
const DETAILS_TEXT = 'Suhbat tafsilotlari';
const VERIFIED_TEXT = 'Tasdiqlangan biznes';

export interface ConversationHeaderProps {
  readonly conversationId: string;
  readonly onSearch: () => void;
  readonly onInfo: () => void;
}

function usePresence(conversation: Conversation | undefined) {
  const counterpartId = conversation?.type === 'DM' ? (conversation.counterpart?.id ?? null) : null;
  return useQuery({
    queryKey: queryKeys.presence.of(counterpartId ?? ''),
    queryFn: () => getPresence(counterpartId ?? ''),
    enabled: counterpartId !== null,
    refetchInterval: PRESENCE_POLL_MS,
  });
}

function useGroupCall(conversation: Conversation | undefined) {
  const groupId = conversation?.type === 'GROUP' ? conversation.id : null;
  return useQuery({
    queryKey: queryKeys.groupCall.of(groupId ?? ''),
    queryFn: () => getConversationGroupCall(groupId ?? ''),
    enabled: groupId !== null,
    refetchInterval: GROUP_CALL_POLL_MS,
  });
}

export function ConversationHeader({ conversationId, onSearch, onInfo }: ConversationHeaderProps) {
  const conversation = useQuery(conversationQueryOptions(conversationId)).data;
  const presence = usePresence(conversation);
  const groupCall = useGroupCall(conversation);
  const inspectorOpen = useWorkspaceStore((state) => state.inspectorOpen);
  const setInboxOpen = useWorkspaceStore((state) => state.setInboxOpen);
  const setRail = useWorkspaceStore((state) => state.setRail);
  if (conversation === undefined) {
    return <header className="conversation-header header-skeleton" />;
  }
  const title = conversationTitle(conversation);
  const counterpart = conversation.type === 'DM' ? conversation.counterpart : null;
  // A later failure keeps the last answer; without one the state reads as hidden.
  const state = presence.data?.[0];
  let subtitle: string;
  if (conversation.type === 'DM') {
    if (state?.isOnline === true) subtitle = ONLINE_NOW_TEXT;
    else {
      const lastActive = formatServiceTime(state?.lastActiveAt ?? '', 'dd.MM HH:mm');
      subtitle = lastActive === '' ? PRESENCE_HIDDEN_TEXT : LAST_ACTIVE_PREFIX + lastActive;
    }
  } else {
    subtitle = `${new Intl.NumberFormat().format(conversation.memberCount)} a'zo`;
  }
  const call = groupCall.data;
  const activeCall = call?.status === 'ACTIVE' ? call : null;

  return (
    <header
      id="conversation-heading"
      className="conversation-header"
      tabIndex={-1}
      aria-label={title}
    >
      <div className="conversation-header-identity">
        <div className="conversation-back">
          <IconButton
            label={BACK_TO_LIST_TEXT}
            onClick={() => {
              setInboxOpen(true);
            }}
          >
            <ArrowLeft size={18} aria-hidden="true" />
          </IconButton>
        </div>
        <Avatar
          size="sm"
          src={counterpart?.avatarThumbUrl ?? conversationAvatarUrl(conversation)}
          name={title}
          online={state?.isOnline}
          profileStyle={counterpart?.profileStyle}
        />
        <div className="conversation-header-text">
          <h2 className="conversation-header-title">
            {conversation.type === 'CHANNEL' && <Hash size={16} aria-hidden="true" />}
            <span>{title}</span>
            {counterpart !== null && (
              <ProfileMark
                profileBadge={counterpart.profileBadge}
                profileStyle={counterpart.profileStyle}
                isVerified={counterpart.isVerified}
                isOfficial={counterpart.isOfficial}
              />
            )}
            {conversation.business?.isVerified === true && (
              <span className="verified-mark" title={VERIFIED_TEXT}>
                ✓
              </span>
            )}
          </h2>
          <p className="conversation-header-subtitle">{subtitle}</p>
        </div>
      </div>
      <nav className="conversation-tabs" aria-label="Suhbat bo'limlari">
        <button type="button" aria-current="page">
          Chat
        </button>
        <button
          type="button"
          onClick={() => {
            setRail('files');
          }}
        >
          Fayllar
        </button>
      </nav>
      <div className="conversation-header-actions">
        {conversation.type !== 'DM' && (
          <ConversationMembersPreview
            members={conversation.memberPreview}
            total={conversation.memberCount}
            onOpen={onInfo}
          />
        )}
        {counterpart !== null && (
          <>
            <IconButton
              label="Audio qo'ng'iroq"
              onClick={() => {
                personCallRequestStore.getState().start(counterpart.id, counterpart, 'AUDIO');
              }}
            >
              <Phone size={18} aria-hidden="true" />
            </IconButton>
            <IconButton
              label="Video qo'ng'iroq"
              onClick={() => {
                personCallRequestStore.getState().start(counterpart.id, counterpart, 'VIDEO');
              }}
            >
              <Video size={18} aria-hidden="true" />
            </IconButton>
          </>
        )}
        {conversation.type === 'GROUP' &&
          (activeCall !== null ? (
            <button
              type="button"
              className="group-call-join-button"
              aria-label={JOIN_GROUP_CALL_PREFIX + String(activeCall.activeCount)}
              onClick={() => {
                groupCallRequestStore
                  .getState()
                  .join(conversation.id, title, activeCall.id, activeCall.kind);
              }}
            >
              <Users size={16} aria-hidden="true" />
              <span className="group-call-join-label">{JOIN_GROUP_CALL_PREFIX}</span>
              {activeCall.activeCount}
            </button>
          ) : (
            <>
              <IconButton
                label="Guruh audio qo'ng'irog'i"
                onClick={() => {
                  groupCallRequestStore.getState().start(conversation.id, title, 'AUDIO');
                }}
              >
                <Phone size={18} aria-hidden="true" />
              </IconButton>
              <IconButton
                label="Guruh video qo'ng'irog'i"
                onClick={() => {
                  groupCallRequestStore.getState().start(conversation.id, title, 'VIDEO');
                }}
              >
                <Video size={18} aria-hidden="true" />
              </IconButton>
            </>
          ))}
        <IconButton id="conversation-search-trigger" label={SEARCH_TEXT} onClick={onSearch}>
          <Search size={18} aria-hidden="true" />
        </IconButton>
        <IconButton
          id="conversation-info-trigger"
          label={DETAILS_TEXT}
          aria-pressed={inspectorOpen}
          onClick={onInfo}
        >
          <Info size={18} aria-hidden="true" />
        </IconButton>
      </div>
    </header>
  );
}
