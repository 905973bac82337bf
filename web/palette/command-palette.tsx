import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { Command } from 'cmdk';
import {
  Archive,
  Hash,
  Inbox,
  Keyboard,
  MessageSquare,
  MessageSquarePlus,
  Search,
  Users,
  X,
  type LucideIcon,
} from 'lucide-react';
import { useLayoutEffect, useRef, useState } from 'react';
import { errorMessage } from '../service/api-error';
import { listConversations, openDmConversation } from '../service/endpoints/conversations';
import { searchUsers } from '../service/endpoints/users';
import { conversationListQuery, LIST_FRESH_MS } from '../service/list-queries';
import { queryKeys } from '../service/query-keys';
import {
  CONVERSATION_SEARCH_MAX_LENGTH,
  type Conversation,
  type ConversationFilter,
  type UserSummary,
} from '../service/types';
import { Avatar } from '../kit/avatars';
import { conversationTitle, useDialogFocusTrap, useSettledValue } from '../kit';
import {
  selectConversation,
  setCommandOpen,
  setFilter,
  setInboxOpen,
  setNewConversationOpen,
  setRail,
  setSearch,
  setShortcutsOpen,
  workspaceStore,
} from '../kit/workspace-store';
import { isBackdropClick } from './backdrop';
import { paletteOpenings } from './palette-openings';
import './command.css';

export const PALETTE_TEXTS = {
  label: 'Suhbatlar, odamlar va amallarni qidirish',
  placeholder: 'Suhbat, odam yoki amalni qidiring…',
  close: 'Qidiruvni yopish',
  closeTitle: 'Yopish (Esc)',
  actions: 'Tezkor amallar',
  conversations: 'Suhbatlar',
  allResults: 'Barcha suhbat natijalari',
  people: 'Odamlar',
  directConversation: 'Shaxsiy suhbat',
  searching: 'Qidirilmoqda…',
  nothing: 'Natija topilmadi. Boshqa ism yoki suhbat nomini kiriting.',
  conversationsFailed: 'Suhbatlar yuklanmadi.',
  peopleFailed: "Odamlarni qidirib bo'lmadi.",
  retry: 'Qayta urinish',
  opening: 'Suhbat ochilmoqda…',
  select: 'tanlash',
  run: 'ochish',
  dismiss: 'yopish',
  fallbackName: 'Tavlo',
} as const;

export const PALETTE_SETTLE_MS = 200;
export const PALETTE_CONVERSATIONS_MAX = 12;
export const PEOPLE_QUERY_MIN = 2;

// Saved messages are the viewer's own, as personal as a direct conversation; never a group.
const KIND_TEXT: Record<Conversation['type'], string> = {
  DM: 'Shaxsiy',
  SAVED: 'Shaxsiy',
  CHANNEL: 'Kanal',
  GROUP: 'Guruh',
};

interface QuickAction {
  readonly label: string;
  readonly Icon: LucideIcon;
  readonly hint?: string;
  readonly run: () => void;
}

function showList(filter: ConversationFilter) {
  setFilter(filter);
  setRail('messages');
  setCommandOpen(false);
}

export const QUICK_ACTIONS: readonly QuickAction[] = [
  {
    label: 'Yangi suhbat boshlash',
    Icon: MessageSquarePlus,
    hint: 'Ctrl+N',
    run: () => {
      setCommandOpen(false);
      setNewConversationOpen(true);
    },
  },
  {
    label: "O'qilmagan xabarlar",
    Icon: Inbox,
    run: () => {
      showList('unread');
    },
  },
  {
    label: "Kanallarni ko'rish",
    Icon: Hash,
    run: () => {
      showList('channels');
    },
  },
  {
    label: "Guruhlarni ko'rish",
    Icon: Users,
    run: () => {
      showList('groups');
    },
  },
  {
    label: "Xabar so'rovlari",
    Icon: Inbox,
    run: () => {
      showList('requests');
    },
  },
  {
    label: 'Arxiv',
    Icon: Archive,
    run: () => {
      showList('archived');
    },
  },
  {
    label: 'Klaviatura yorliqlari',
    Icon: Keyboard,
    hint: 'Ctrl+/',
    run: () => {
      setCommandOpen(false);
      setShortcutsOpen(true);
    },
  },
];

/** The quick actions whose label holds the text, compared in lower case. */
export function matchingActions(text: string): readonly QuickAction[] {
  const wanted = text.trim().toLocaleLowerCase();
  return QUICK_ACTIONS.filter((action) => action.label.toLocaleLowerCase().includes(wanted));
}

function openConversation(id: string) {
  selectConversation(id);
  setRail('messages');
  setCommandOpen(false);
}

function useConversationResults(query: string, settled: boolean) {
  const shared = conversationListQuery('all');
  return useInfiniteQuery({
    queryKey: query === '' ? shared.queryKey : queryKeys.conversations.search('all', query),
    queryFn: ({ pageParam, signal }) =>
      listConversations('all', {
        cursor: pageParam,
        q: query === '' ? undefined : query,
        signal,
      }),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => (last.hasMore ? (last.nextCursor ?? undefined) : undefined),
    staleTime: LIST_FRESH_MS,
    // Text still being typed is never searched.
    enabled: settled,
  });
}

/**
 * The quick search of the main window; mounted while `commandOpen` is true, so each opening
 * starts empty and an answer that arrives after closing finds nothing to open.
 */
export default function CommandPalette() {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const live = useRef(true);
  const [text, setText] = useState('');
  const [openingPerson, setOpeningPerson] = useState(false);
  const [openError, setOpenError] = useState<string | null>(null);
  const trimmed = text.trim();
  const query = useSettledValue(text.trim(), PALETTE_SETTLE_MS);
  const settled = trimmed === query;
  const conversations = useConversationResults(query, settled);
  const people = useQuery({
    queryKey: ['command-people', query],
    queryFn: ({ signal }) => searchUsers(query, signal),
    enabled: query.length >= PEOPLE_QUERY_MIN,
  });

  useDialogFocusTrap(dialogRef);
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    live.current = true;
    if (dialog && !dialog.open) dialog.showModal();
    inputRef.current?.focus({ preventScroll: true });
    return () => {
      live.current = false;
      if (dialog?.open) dialog.close();
    };
  }, []);

  const close = () => {
    setCommandOpen(false);
  };

  const searching =
    !settled || conversations.isFetching || (query.length >= PEOPLE_QUERY_MIN && people.isFetching);
  const longEnough = trimmed.length >= PEOPLE_QUERY_MIN;
  const actions = matchingActions(text);
  const loaded = settled ? (conversations.data?.pages.flatMap((page) => page.items) ?? []) : [];
  const shown = loaded.slice(0, PALETTE_CONVERSATIONS_MAX);
  const moreResults =
    settled &&
    conversations.data !== undefined &&
    (conversations.hasNextPage || loaded.length > PALETTE_CONVERSATIONS_MAX);
  const found: readonly UserSummary[] = !searching && longEnough ? (people.data?.items ?? []) : [];
  const conversationsFailed = settled && conversations.isError;
  const peopleFailed = !searching && longEnough && people.isError;
  const nothing =
    !searching &&
    !conversationsFailed &&
    !peopleFailed &&
    openError === null &&
    actions.length === 0 &&
    shown.length === 0 &&
    found.length === 0;

  const openPerson = (person: UserSummary) => {
    if (openingPerson) return;
    setOpeningPerson(true);
    setOpenError(null);
    const opening = paletteOpenings();
    openDmConversation(person.id).then(
      (conversation) => {
        // Closed, or closed and opened again, since the press: the answer opens nothing.
        if (opening !== paletteOpenings() || !workspaceStore.getState().commandOpen) return;
        setOpeningPerson(false);
        openConversation(conversation.id);
      },
      (failure: unknown) => {
        if (!live.current) return;
        setOpeningPerson(false);
        setOpenError(errorMessage(failure));
      },
    );
  };

  return (
    <dialog
      ref={dialogRef}
      className="command-dialog"
      aria-label={PALETTE_TEXTS.label}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
      onClick={(event) => {
        if (isBackdropClick(event)) close();
      }}
    >
      <Command label={PALETTE_TEXTS.label} shouldFilter={false}>
        <div className="command-input-wrap">
          <Search aria-hidden="true" />
          <Command.Input
            ref={inputRef}
            value={text}
            maxLength={CONVERSATION_SEARCH_MAX_LENGTH}
            placeholder={PALETTE_TEXTS.placeholder}
            onValueChange={(value) => {
              setText(value);
              setOpenError(null);
            }}
          />
          <button
            type="button"
            className="icon-button icon-button-sm"
            aria-label={PALETTE_TEXTS.close}
            title={PALETTE_TEXTS.closeTitle}
            onClick={close}
          >
            <X aria-hidden="true" />
          </button>
        </div>
        <Command.List aria-busy={searching || conversations.isPending}>
          {actions.length > 0 ? (
            <Command.Group heading={PALETTE_TEXTS.actions}>
              {actions.map(({ label, Icon, hint, run }) => (
                <Command.Item key={label} value={`action:${label}`} onSelect={run}>
                  <Icon aria-hidden="true" />
                  <span className="command-item-label">{label}</span>
                  {hint === undefined ? null : <kbd className="command-hint">{hint}</kbd>}
                </Command.Item>
              ))}
            </Command.Group>
          ) : null}
          {shown.length > 0 ? (
            <Command.Group heading={PALETTE_TEXTS.conversations}>
              {shown.map((conversation) => (
                <Command.Item
                  key={conversation.id}
                  value={`conversation:${conversation.id}`}
                  onSelect={() => {
                    openConversation(conversation.id);
                  }}
                >
                  <MessageSquare aria-hidden="true" />
                  <span className="command-item-label">{conversationTitle(conversation)}</span>
                  <small>{KIND_TEXT[conversation.type]}</small>
                </Command.Item>
              ))}
            </Command.Group>
          ) : null}
          {moreResults ? (
            <Command.Item
              value="all-conversation-results"
              onSelect={() => {
                setSearch(trimmed);
                setFilter('all');
                setRail('messages');
                setInboxOpen(true);
                setCommandOpen(false);
              }}
            >
              <Search aria-hidden="true" />
              <span className="command-item-label">{PALETTE_TEXTS.allResults}</span>
            </Command.Item>
          ) : null}
          {found.length > 0 ? (
            <Command.Group heading={PALETTE_TEXTS.people}>
              {found.map((person) => (
                <Command.Item
                  key={person.id}
                  value={`person:${person.id}`}
                  disabled={openingPerson}
                  onSelect={() => {
                    openPerson(person);
                  }}
                >
                  <Avatar
                    src={person.avatarUrl}
                    name={person.displayName || PALETTE_TEXTS.fallbackName}
                    size="sm"
                  />
                  <span className="command-item-label">{person.displayName}</span>
                  <small>
                    {person.username === null
                      ? PALETTE_TEXTS.directConversation
                      : `@${person.username}`}
                  </small>
                </Command.Item>
              ))}
            </Command.Group>
          ) : null}
        </Command.List>
        {searching && longEnough ? (
          <p className="command-state" role="status">
            {PALETTE_TEXTS.searching}
          </p>
        ) : null}
        {nothing ? (
          <p className="command-state" role="status">
            {PALETTE_TEXTS.nothing}
          </p>
        ) : null}
        {conversationsFailed ? (
          <div className="command-state" role="alert">
            {PALETTE_TEXTS.conversationsFailed}
            <button type="button" onClick={() => void conversations.refetch()}>
              {PALETTE_TEXTS.retry}
            </button>
          </div>
        ) : null}
        {peopleFailed ? (
          <div className="command-state" role="alert">
            {PALETTE_TEXTS.peopleFailed}
            <button type="button" onClick={() => void people.refetch()}>
              {PALETTE_TEXTS.retry}
            </button>
          </div>
        ) : null}
        {openError === null ? null : (
          <p className="command-state" role="alert">
            {openError}
          </p>
        )}
        {openingPerson ? (
          <p className="command-state" role="status">
            {PALETTE_TEXTS.opening}
          </p>
        ) : null}
        <div className="command-footer">
          <kbd>↑</kbd>
          <kbd>↓</kbd> {PALETTE_TEXTS.select} <kbd>Enter</kbd> {PALETTE_TEXTS.run} <kbd>Esc</kbd>{' '}
          {PALETTE_TEXTS.dismiss}
        </div>
      </Command>
    </dialog>
  );
}
