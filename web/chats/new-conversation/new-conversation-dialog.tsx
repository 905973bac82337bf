import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { Loader2, X } from 'lucide-react';
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { errorMessage } from '../../service/api-error';
import {
  getConversation,
  joinConversation,
  listDiscoverConversations,
  openDmConversation,
  searchUsers,
} from '../../service/endpoints';
import { queryKeys } from '../../service/query-keys';
import type { DiscoverConversation, UserSummary } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { Button, IconButton, useDialogFocusTrap, useSettledValue } from '../../kit';
import { useWorkspaceStore, workspaceStore } from '../../kit/workspace-store';
import {
  canSubmitSetup,
  EMPTY_SETUP_FORM,
  setupRequest,
  SLUG_MAX_LENGTH,
  slugError,
  TITLE_MAX_LENGTH,
  toggledSelection,
  TOPIC_MAX_LENGTH,
  typedSlug,
  type SetupForm,
  type SetupKind,
} from './conversation-form';
import { DiscoveryList } from './discovery-list';
import { PEOPLE_SEARCH_MIN_LENGTH, PeoplePicker } from './people-picker';
import { useConversationStarter } from './use-conversation-starter';
import { createConversationOnce } from './create-conversation-once';
import './new-conversation.css';

export const NEW_CONVERSATION_TABS = [
  ['direct', 'Shaxsiy'],
  ['group', 'Guruh'],
  ['channel', 'Kanal'],
  ['discover', 'Kashf etish'],
] as const;

export type NewConversationTab = (typeof NEW_CONVERSATION_TABS)[number][0];

/** The people search waits this long after the last keystroke. */
export const PEOPLE_SEARCH_DEBOUNCE_MS = 250;
export const PEOPLE_SEARCH_FRESH_MS = 30_000;
export const DISCOVERY_FRESH_MS = 60_000;

export const NEW_CONVERSATION_TEXTS = {
  brand: 'TAVLO MESSENGER',
  title: 'Yangi suhbat',
  close: 'Yopish',
  tabs: 'Suhbat turi',
  opening: 'Suhbat ochilmoqda…',
  createGroup: 'Guruh yaratish',
  createChannel: 'Kanal yaratish',
  chosen: "Tanlangan a'zolar",
  removeChosen: 'ni tanlovdan olib tashlash',
  groupTitle: 'Guruh nomi',
  channelTitle: 'Kanal nomi',
  groupPlaceholder: 'Masalan, Dizayn jamoasi',
  channelPlaceholder: 'Masalan, Tavlo yangiliklari',
  topic: 'Mavzu ',
  optional: 'ixtiyoriy',
  topicPlaceholder: 'Bu suhbat nima haqida?',
  public: 'Ommaviy kanal',
  publicNote: "Hamma topishi va qo'shilishi mumkin",
  slug: 'Kanal havolasi',
  slugPlaceholder: 'tavlo-yangiliklari',
  slugError: '3–30 belgi, harf bilan boshlansin; faqat a-z, 0-9, _ va -.',
} as const;

const FIRST_ENABLED_INPUT = 'input:not(:disabled), textarea:not(:disabled)';
const FORM_ID = 'new-conversation-form';

/**
 * The one dialog for starting conversations, mounted once for the signed-in window and shown while
 * the workspace's `newConversationOpen` is set. The tab chosen lasts while it stays mounted.
 */
export function NewConversationDialog() {
  const open = useWorkspaceStore((state) => state.newConversationOpen);
  const dialogRef = useRef<HTMLDialogElement>(null);
  const openRef = useRef(open);
  const [tab, setTab] = useState<NewConversationTab>('direct');
  const [search, setSearch] = useState('');
  const [form, setForm] = useState<SetupForm>(EMPTY_SETUP_FORM);
  const [generation, setGeneration] = useState(0);
  const [seenOpen, setSeenOpen] = useState(open);
  if (open !== seenOpen) {
    // Every opening and closing starts a new generation; an opening starts an empty form.
    setSeenOpen(open);
    setGeneration((current) => current + 1);
    if (open) {
      setSearch('');
      setForm(EMPTY_SETUP_FORM);
    }
  }
  const isOpen = useCallback(() => openRef.current, []);
  const starter = useConversationStarter(generation, isOpen);
  const busy = starter.running !== null;

  useDialogFocusTrap(dialogRef, open);

  useLayoutEffect(() => {
    openRef.current = open;
    const dialog = dialogRef.current;
    if (!dialog) return undefined;
    if (!open) {
      if (dialog.open) dialog.close();
      return undefined;
    }
    if (!dialog.open) dialog.showModal();
    const focusedAtOpening = document.activeElement;
    const frame = window.requestAnimationFrame(() => {
      if (document.activeElement !== focusedAtOpening) return;
      dialog.querySelector<HTMLElement>(FIRST_ENABLED_INPUT)?.focus();
    });
    return () => {
      window.cancelAnimationFrame(frame);
    };
  }, [open]);

  const settled = useSettledValue(search.trim(), PEOPLE_SEARCH_DEBOUNCE_MS);
  const picking = tab === 'direct' || tab === 'group';
  const people = useQuery({
    queryKey: ['users', 'search', settled],
    queryFn: ({ signal }) => searchUsers(settled, signal),
    enabled: open && picking && settled.length >= PEOPLE_SEARCH_MIN_LENGTH,
    staleTime: PEOPLE_SEARCH_FRESH_MS,
  });
  const peoplePending = search.trim() !== settled || people.isFetching;

  const discovery = useInfiniteQuery({
    queryKey: queryKeys.conversations.discover,
    queryFn: ({ pageParam }) => listDiscoverConversations(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (page) =>
      page.hasMore && page.nextCursor !== null ? page.nextCursor : undefined,
    enabled: open && tab === 'discover',
    staleTime: DISCOVERY_FRESH_MS,
  });
  const discovered = discovery.data?.pages.flatMap((page) => page.items) ?? [];

  const chooseTab = (next: NewConversationTab) => {
    if (next === tab) return;
    setGeneration((current) => current + 1);
    setTab(next);
    setSearch('');
  };

  const choosePerson = (user: UserSummary) => {
    if (tab === 'group') {
      setForm((current) => ({ ...current, selected: toggledSelection(current.selected, user) }));
      return;
    }
    starter.start('direct', () => openDmConversation(user.id));
  };

  const openDiscovered = (item: DiscoverConversation) => {
    starter.start(
      'discover',
      () => (item.viewer.isMember ? getConversation(item.id) : joinConversation(item.id)),
      item.id,
    );
  };

  const setupKind: SetupKind | null = tab === 'group' || tab === 'channel' ? tab : null;
  const canSubmit = setupKind !== null && canSubmitSetup(setupKind, form) && !busy;
  const submit = () => {
    if (setupKind === null || !canSubmit) return;
    const body = setupRequest(setupKind, form);
    starter.start('create', () => createConversationOnce(body));
  };

  const close = () => {
    workspaceStore.getState().setNewConversationOpen(false);
  };

  return (
    <dialog
      ref={dialogRef}
      className="new-conversation-dialog"
      aria-labelledby="new-conversation-title"
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
      onClose={() => {
        // Closed by other means than the store: the store must hear of it.
        if (openRef.current) close();
      }}
    >
      {open ? (
        <>
          <header className="new-conversation-header">
            <div>
              <small>{NEW_CONVERSATION_TEXTS.brand}</small>
              <h2 id="new-conversation-title">{NEW_CONVERSATION_TEXTS.title}</h2>
            </div>
            <IconButton label={NEW_CONVERSATION_TEXTS.close} onClick={close}>
              <X size={18} aria-hidden="true" />
            </IconButton>
          </header>
          <div
            className="new-conversation-tabs"
            role="group"
            aria-label={NEW_CONVERSATION_TEXTS.tabs}
          >
            {NEW_CONVERSATION_TABS.map(([id, label]) => (
              <button
                key={id}
                type="button"
                aria-pressed={tab === id}
                onClick={() => {
                  chooseTab(id);
                }}
              >
                {label}
              </button>
            ))}
          </div>
          <div className="new-conversation-body">
            {picking ? (
              <PeoplePicker
                key={tab}
                mode={tab}
                query={search}
                onQueryChange={setSearch}
                users={peoplePending ? [] : (people.data?.items ?? [])}
                selected={form.selected}
                pending={peoplePending}
                error={people.isError && !peoplePending ? errorMessage(people.error) : null}
                onRetry={() => {
                  void people.refetch();
                }}
                disabled={busy}
                onSelect={choosePerson}
              />
            ) : null}
            {setupKind !== null ? (
              <SetupFields
                kind={setupKind}
                form={form}
                disabled={busy}
                onChange={setForm}
                onSubmit={submit}
              />
            ) : null}
            {tab === 'discover' ? (
              <DiscoveryList
                items={discovered}
                pending={discovery.isPending}
                error={discovery.isError ? errorMessage(discovery.error) : null}
                loadingMore={discovery.isFetchingNextPage}
                hasMore={discovery.hasNextPage}
                busyId={starter.running?.itemId ?? null}
                onOpen={openDiscovered}
                onMore={() => {
                  void discovery.fetchNextPage();
                }}
                onRetry={() => {
                  if (discovery.isFetchNextPageError) void discovery.fetchNextPage();
                  else void discovery.refetch();
                }}
                retrying={discovery.isFetching}
              />
            ) : null}
          </div>
          <footer className="new-conversation-footer">
            {busy && (tab === 'direct' || tab === 'discover') ? (
              <p className="new-conversation-status" role="status">
                {NEW_CONVERSATION_TEXTS.opening}
              </p>
            ) : null}
            <div className="new-conversation-alert" role="alert">
              {starter.error}
            </div>
            {setupKind !== null ? (
              <Button type="submit" form={FORM_ID} disabled={!canSubmit}>
                {starter.running?.kind === 'create' ? (
                  <Loader2 className="spin" size={16} aria-hidden="true" />
                ) : null}
                {setupKind === 'group'
                  ? NEW_CONVERSATION_TEXTS.createGroup
                  : NEW_CONVERSATION_TEXTS.createChannel}
              </Button>
            ) : null}
          </footer>
        </>
      ) : null}
    </dialog>
  );
}

function SetupFields({
  kind,
  form,
  disabled,
  onChange,
  onSubmit,
}: {
  readonly kind: SetupKind;
  readonly form: SetupForm;
  readonly disabled: boolean;
  readonly onChange: (change: (form: SetupForm) => SetupForm) => void;
  readonly onSubmit: () => void;
}) {
  const group = kind === 'group';
  const invalidSlug = slugError(form.slug);
  return (
    <form
      id={FORM_ID}
      className="new-conversation-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {group && form.selected.length > 0 ? (
        <ul className="new-conversation-chips" aria-label={NEW_CONVERSATION_TEXTS.chosen}>
          {form.selected.map((user) => (
            <li key={user.id} className="new-conversation-chip">
              <Avatar
                src={user.avatarThumbUrl ?? user.avatarUrl}
                name={user.displayName}
                size="xs"
              />
              <span>{user.displayName}</span>
              {/* The button covers the whole chip; its name alone says what a click does. */}
              <button
                type="button"
                className="new-conversation-chip-remove"
                aria-label={`${user.displayName}${NEW_CONVERSATION_TEXTS.removeChosen}`}
                disabled={disabled}
                onClick={() => {
                  onChange((current) => ({
                    ...current,
                    selected: current.selected.filter((chosen) => chosen.id !== user.id),
                  }));
                }}
              >
                <X size={14} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      <label className="new-conversation-field">
        <span>
          {group ? NEW_CONVERSATION_TEXTS.groupTitle : NEW_CONVERSATION_TEXTS.channelTitle}
        </span>
        <input
          value={form.title}
          maxLength={TITLE_MAX_LENGTH}
          placeholder={
            group
              ? NEW_CONVERSATION_TEXTS.groupPlaceholder
              : NEW_CONVERSATION_TEXTS.channelPlaceholder
          }
          disabled={disabled}
          onChange={(event) => {
            const title = event.target.value;
            onChange((current) => ({ ...current, title }));
          }}
        />
      </label>
      <label className="new-conversation-field">
        <span>
          {NEW_CONVERSATION_TEXTS.topic}
          <small>{NEW_CONVERSATION_TEXTS.optional}</small>
        </span>
        <input
          value={form.topic}
          maxLength={TOPIC_MAX_LENGTH}
          placeholder={NEW_CONVERSATION_TEXTS.topicPlaceholder}
          disabled={disabled}
          onChange={(event) => {
            const topic = event.target.value;
            onChange((current) => ({ ...current, topic }));
          }}
        />
      </label>
      {group ? null : (
        <label className="new-conversation-check">
          <input
            type="checkbox"
            checked={form.isPublic}
            disabled={disabled}
            onChange={(event) => {
              const isPublic = event.target.checked;
              onChange((current) => ({ ...current, isPublic }));
            }}
          />
          <span>
            {NEW_CONVERSATION_TEXTS.public}
            <small>{NEW_CONVERSATION_TEXTS.publicNote}</small>
          </span>
        </label>
      )}
      {!group && form.isPublic ? (
        <div className="new-conversation-field">
          <label htmlFor="new-conversation-slug">{NEW_CONVERSATION_TEXTS.slug}</label>
          <div className="new-conversation-slug">
            <span aria-hidden="true">#</span>
            <input
              id="new-conversation-slug"
              value={form.slug}
              maxLength={SLUG_MAX_LENGTH}
              placeholder={NEW_CONVERSATION_TEXTS.slugPlaceholder}
              disabled={disabled}
              aria-invalid={invalidSlug}
              aria-describedby={invalidSlug ? 'new-conversation-slug-error' : undefined}
              onChange={(event) => {
                const slug = typedSlug(event.target.value);
                onChange((current) => ({ ...current, slug }));
              }}
            />
          </div>
          {invalidSlug ? (
            <p id="new-conversation-slug-error" className="new-conversation-error">
              {NEW_CONVERSATION_TEXTS.slugError}
            </p>
          ) : null}
        </div>
      ) : null}
    </form>
  );
}
