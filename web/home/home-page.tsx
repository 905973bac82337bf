import { useInfiniteQuery } from '@tanstack/react-query';
import {
  ArrowRight,
  Bell,
  BriefcaseBusiness,
  Compass,
  MessageCircle,
  Newspaper,
  Phone,
  Plus,
  type LucideIcon,
} from 'lucide-react';
import type { ReactNode } from 'react';
import { activityListQuery, conversationListQuery } from '../service/list-queries';
import { useSessionStore } from '../service/session-store';
import type { Conversation, Notification } from '../service/types';
import { Avatar } from '../kit/avatars';
import { Button, conversationAvatarUrl, conversationTitle, PageHeader, useLocalDay } from '../kit';
import {
  openBusiness,
  selectConversation,
  setNewConversationOpen,
  setRail,
  type WorkspaceRail,
} from '../kit/workspace-store';
import { formatRelativeTime, homeGreeting, homeToday } from './home-texts';
import './home.css';

const PANEL_ROWS = 4;

export const HOME_TEXTS = {
  description: 'Suhbatlar, yangiliklar va ishlaringiz — bir joyda',
  focus: "BUGUNGI E'TIBOR",
  waiting: ' ta xabar sizni kutmoqda',
  start: 'Suhbatlaringiz shu yerdan boshlanadi',
  continueLine: "Muhim muloqotlarni davom ettiring va o'qilmagan xabarlarni ko'ring.",
  startLine: 'Yangi suhbat boshlang yoki oxirgi muloqotingizga qayting.',
  toChat: "Chatga o'tish",
  newChat: 'Yangi suhbat',
  metrics: "Bugungi ko'rsatkichlar",
  unread: "O'qilmagan xabarlar",
  inChats: ' ta suhbatda',
  mentions: 'Sizni tilga olishdi',
  seeActivity: "Faollikni ko'rish",
  all: 'Barchasi',
  chatsTitle: 'Suhbatni davom ettiring',
  chatsLoading: 'Suhbatlar yuklanmoqda…',
  chatsFailed: "Suhbatlarni yuklab bo'lmadi.",
  chatsNone: "Hozircha suhbatlar yo'q.",
  firstChat: 'Birinchi suhbatni boshlash',
  openChat: 'Suhbatni ochish',
  unreadIn: " ta o'qilmagan xabar",
  activityTitle: "So'nggi faollik",
  activityLoading: 'Faollik yuklanmoqda…',
  activityFailed: "Faollikni yuklab bo'lmadi.",
  activityNone: "Yangi faollik yo'q. Yangiliklar shu yerda ko'rinadi.",
  retry: 'Qayta urinish',
  shortcutsLabel: "TEZKOR O'TISH",
  shortcutsTitle: "Ish joyingizga o'ting",
  shortcuts: "Asosiy bo'limlar",
} as const;

function startConversation() {
  setRail('messages');
  setNewConversationOpen(true);
}

function openConversation(id: string) {
  selectConversation(id);
  setRail('messages');
}

interface PanelProps {
  readonly Icon: LucideIcon;
  readonly title: string;
  readonly rail: WorkspaceRail;
  readonly children: ReactNode;
}

function Panel({ Icon, title, rail, children }: PanelProps) {
  return (
    <section className="home-panel" aria-label={title}>
      <header className="home-panel-header">
        <Icon aria-hidden="true" />
        <h2>{title}</h2>
        <Button
          variant="ghost"
          onClick={() => {
            setRail(rail);
          }}
        >
          {HOME_TEXTS.all}
          <ArrowRight aria-hidden="true" />
        </Button>
      </header>
      {children}
    </section>
  );
}

interface ListStateProps {
  readonly loading: boolean;
  readonly failed: boolean;
  readonly loadingText: string;
  readonly failedText: string;
  readonly onRetry: () => void;
}

/** The panel's line while nothing is loaded: loading, or failed with a retry. */
function ListState({ loading, failed, loadingText, failedText, onRetry }: ListStateProps) {
  if (failed) {
    return (
      <div className="home-panel-state" role="alert">
        <p>{failedText}</p>
        <Button onClick={onRetry}>{HOME_TEXTS.retry}</Button>
      </div>
    );
  }
  return loading ? (
    <p className="home-panel-state" role="status">
      {loadingText}
    </p>
  ) : null;
}

function ConversationRow({ conversation }: { readonly conversation: Conversation }) {
  const title = conversationTitle(conversation);
  const unread = conversation.viewer.unreadCount;
  return (
    <li>
      <button
        type="button"
        className="home-conversation-row"
        onClick={() => {
          openConversation(conversation.id);
        }}
      >
        <Avatar src={conversationAvatarUrl(conversation)} name={title} size="md" />
        <span className="home-row-copy">
          <strong>{title}</strong>
          <span className="home-row-line">
            {conversation.lastMessage?.preview ?? HOME_TEXTS.openChat}
          </span>
        </span>
        <span className="home-row-end">
          {conversation.lastMessage === null ? null : (
            <span>{formatRelativeTime(conversation.lastMessage.at)}</span>
          )}
          {unread > 0 ? (
            <span
              className="home-row-count"
              role="img"
              aria-label={`${String(unread)}${HOME_TEXTS.unreadIn}`}
            >
              {unread}
            </span>
          ) : null}
        </span>
      </button>
    </li>
  );
}

function ActivityRow({ notification }: { readonly notification: Notification }) {
  return (
    <li>
      <button
        type="button"
        className="home-activity-row"
        onClick={() => {
          setRail('activity');
        }}
      >
        <span
          className="home-activity-dot"
          data-unread={notification.isRead ? undefined : ''}
          aria-hidden="true"
        />
        <span className="home-row-copy">
          <strong>{notification.title}</strong>
          <span className="home-row-line">{notification.body}</span>
        </span>
        <span className="home-row-end">{formatRelativeTime(notification.createdAt)}</span>
      </button>
    </li>
  );
}

const SHORTCUTS: readonly {
  Icon: LucideIcon;
  name: string;
  line: string;
  go: () => void;
}[] = [
  { Icon: BriefcaseBusiness, name: 'Biznes', line: 'Ish joyini tanlash', go: openBusiness },
  {
    Icon: Newspaper,
    name: 'Lenta',
    line: 'Yangi postlar',
    go: () => {
      setRail('feed');
    },
  },
  {
    Icon: Phone,
    name: "Qo'ng'iroqlar",
    line: 'Tarix va aloqalar',
    go: () => {
      setRail('calls');
    },
  },
  {
    Icon: Compass,
    name: 'Kashf',
    line: 'Odamlar va joylar',
    go: () => {
      setRail('discover');
    },
  },
];

/** The viewer's start page: today's focus, recent conversations and activity, and shortcuts. */
export default function HomePage() {
  const displayName = useSessionStore((state) => state.viewer?.displayName);
  const unread = useSessionStore((state) => state.bootstrap?.unread);
  const messages = unread?.messages ?? 0;
  const conversations = useInfiniteQuery(conversationListQuery('all'));
  const activity = useInfiniteQuery(activityListQuery());
  // The header's date turns over at midnight while the page stays open.
  const today = homeToday(useLocalDay());
  const recentChats = conversations.data?.pages[0]?.items.slice(0, PANEL_ROWS) ?? [];
  const recentActivity = activity.data?.pages[0]?.items.slice(0, PANEL_ROWS) ?? [];

  return (
    <main className="section-page home-page" aria-label={homeGreeting(displayName)}>
      <div className="page-body page-body-wide">
        <PageHeader
          title={homeGreeting(displayName)}
          description={HOME_TEXTS.description}
          actions={
            <time className="page-header-note" dateTime={today.dateTime}>
              {today.text}
            </time>
          }
        />
        <div className="home-spotlight">
          <div className="home-spotlight-main">
            <p className="home-label">{HOME_TEXTS.focus}</p>
            <h2>{messages > 0 ? `${String(messages)}${HOME_TEXTS.waiting}` : HOME_TEXTS.start}</h2>
            <p>{messages > 0 ? HOME_TEXTS.continueLine : HOME_TEXTS.startLine}</p>
            <div className="home-spotlight-actions">
              <Button
                variant="primary"
                onClick={() => {
                  setRail('messages');
                }}
              >
                <MessageCircle aria-hidden="true" />
                {HOME_TEXTS.toChat}
                <ArrowRight aria-hidden="true" />
              </Button>
              <Button onClick={startConversation}>
                <Plus aria-hidden="true" />
                {HOME_TEXTS.newChat}
              </Button>
            </div>
          </div>
          <div className="home-metrics" role="group" aria-label={HOME_TEXTS.metrics}>
            <button
              type="button"
              className="home-metric"
              onClick={() => {
                setRail('messages');
              }}
            >
              <span className="home-metric-name">
                <MessageCircle aria-hidden="true" />
                {HOME_TEXTS.unread}
              </span>
              <strong className="home-metric-value">{messages}</strong>
              <span>{`${String(unread?.conversations ?? 0)}${HOME_TEXTS.inChats}`}</span>
            </button>
            <button
              type="button"
              className="home-metric"
              onClick={() => {
                setRail('activity');
              }}
            >
              <span className="home-metric-name">
                <Bell aria-hidden="true" />
                {HOME_TEXTS.mentions}
              </span>
              <strong className="home-metric-value">{unread?.mentions ?? 0}</strong>
              <span>
                {HOME_TEXTS.seeActivity}
                <ArrowRight aria-hidden="true" />
              </span>
            </button>
          </div>
        </div>
        <div className="home-content-grid">
          <Panel Icon={MessageCircle} title={HOME_TEXTS.chatsTitle} rail="messages">
            {conversations.data === undefined ? (
              <ListState
                loading={conversations.isPending}
                failed={conversations.isError}
                loadingText={HOME_TEXTS.chatsLoading}
                failedText={HOME_TEXTS.chatsFailed}
                onRetry={() => void conversations.refetch()}
              />
            ) : recentChats.length === 0 ? (
              <div className="home-panel-state">
                <p>{HOME_TEXTS.chatsNone}</p>
                <Button onClick={startConversation}>{HOME_TEXTS.firstChat}</Button>
              </div>
            ) : (
              <ul className="home-rows">
                {recentChats.map((conversation) => (
                  <ConversationRow key={conversation.id} conversation={conversation} />
                ))}
              </ul>
            )}
          </Panel>
          <Panel Icon={Bell} title={HOME_TEXTS.activityTitle} rail="activity">
            {activity.data === undefined ? (
              <ListState
                loading={activity.isPending}
                failed={activity.isError}
                loadingText={HOME_TEXTS.activityLoading}
                failedText={HOME_TEXTS.activityFailed}
                onRetry={() => void activity.refetch()}
              />
            ) : recentActivity.length === 0 ? (
              <p className="home-panel-state">{HOME_TEXTS.activityNone}</p>
            ) : (
              <ul className="home-rows">
                {recentActivity.map((notification) => (
                  <ActivityRow key={notification.id} notification={notification} />
                ))}
              </ul>
            )}
          </Panel>
        </div>
        <section className="home-shortcuts" aria-labelledby="home-shortcuts-title">
          <p className="home-label">{HOME_TEXTS.shortcutsLabel}</p>
          <h2 id="home-shortcuts-title">{HOME_TEXTS.shortcutsTitle}</h2>
          {/* A group, not a landmark: the navigation rail is the window's "Asosiy bo'limlar". */}
          <div className="home-shortcut-list" role="group" aria-label={HOME_TEXTS.shortcuts}>
            {SHORTCUTS.map(({ Icon, name, line, go }) => (
              <button key={name} type="button" className="home-shortcut" onClick={go}>
                <Icon aria-hidden="true" />
                <span className="home-row-copy">
                  <strong>{name}</strong>
                  <span className="home-row-line">{line}</span>
                </span>
                <ArrowRight aria-hidden="true" />
              </button>
            ))}
          </div>
        </section>
      </div>
    </main>
  );
}
