// The chat list as data: filters and their labels, sections, rows, each row's second line and the
// Alt+arrow candidates. Framework-free, so the table tests read it directly.
import type { Conversation, ConversationFilter } from '../service/types';

export interface ChatFilterEntry {
  readonly value: ConversationFilter;
  readonly label: string;
}

export const CHAT_FILTERS: readonly ChatFilterEntry[] = [
  { value: 'all', label: 'Barchasi' },
  { value: 'unread', label: "O'qilmagan" },
  { value: 'dm', label: 'Shaxsiy' },
  { value: 'groups', label: 'Guruhlar' },
  { value: 'channels', label: 'Kanallar' },
  { value: 'business', label: 'Biznes' },
];

export const QUICK_FILTERS = CHAT_FILTERS.slice(0, 3);

/** The label of a filter on the active-filter chip. */
export function filterLabel(filter: ConversationFilter): string {
  const listed = CHAT_FILTERS.find((entry) => entry.value === filter);
  if (listed !== undefined) return listed.label;
  if (filter === 'requests') return "So'rovlar";
  if (filter === 'archived') return 'Arxiv';
  return "E'lonlar";
}

/** The chip shows for every filter the quick filters do not. */
export function showsFilterChip(filter: ConversationFilter): boolean {
  return !QUICK_FILTERS.some((entry) => entry.value === filter);
}

export type SectionId = 'favorites' | 'chats' | 'results';

export const SECTION_LABELS: Readonly<Record<SectionId, string>> = {
  favorites: 'Qadalgan',
  chats: "So'nggi",
  results: 'Natijalar',
};

export interface ConversationSection {
  readonly id: SectionId;
  readonly items: readonly Conversation[];
}

export function conversationSections(
  items: readonly Conversation[],
  filter: ConversationFilter,
  search: string,
): ConversationSection[] {
  if (filter !== 'all' || search.trim() !== '') return [{ id: 'results', items }];
  const pinned = items.filter((item) => item.viewer.isPinned);
  const others = items.filter((item) => !item.viewer.isPinned);
  return [
    ...(pinned.length > 0 ? [{ id: 'favorites' as const, items: pinned }] : []),
    { id: 'chats', items: others },
  ];
}

export type ListRow =
  | {
      readonly kind: 'heading';
      readonly key: string;
      readonly section: SectionId;
      readonly collapsed: boolean;
    }
  | { readonly kind: 'conversation'; readonly key: string; readonly conversation: Conversation };

export function listRows(
  sections: readonly ConversationSection[],
  collapsed: ReadonlySet<SectionId>,
): ListRow[] {
  const rows: ListRow[] = [];
  for (const section of sections) {
    if (section.items.length === 0) continue;
    const closed = collapsed.has(section.id);
    rows.push({
      kind: 'heading',
      key: `heading-${section.id}`,
      section: section.id,
      collapsed: closed,
    });
    if (closed) continue;
    for (const conversation of section.items) {
      rows.push({ kind: 'conversation', key: `conversation-${conversation.id}`, conversation });
    }
  }
  return rows;
}

/** Pages of the list kept past the last one with a row in view; later pages are dropped. */
export const LIST_PAGES_KEPT_PAST_VIEW = 2;

/**
 * How many of the list's pages to keep while `rows` from `first` to `last` are in view: up to the
 * last page holding one of their conversations, and `keptPast` more.
 */
export function listPagesInReach(
  pages: readonly { readonly items: readonly Conversation[] }[],
  rows: readonly ListRow[],
  [first, last]: readonly [number, number],
  keptPast: number,
): number {
  const shown = new Set<string>();
  for (const row of rows.slice(first, last + 1)) {
    if (row.kind === 'conversation') shown.add(row.conversation.id);
  }
  let lastShown = 0;
  pages.forEach((page, index) => {
    if (page.items.some((item) => shown.has(item.id))) lastShown = index;
  });
  return lastShown + 1 + keptPast;
}

export const DRAFT_LABEL = 'Qoralama:';
export const NEW_CONVERSATION_TEXT = 'Yangi suhbat';

export type SecondLine =
  | { readonly kind: 'typing'; readonly names: readonly string[] }
  | { readonly kind: 'draft'; readonly text: string }
  | { readonly kind: 'preview'; readonly text: string };

/** Typing first, then the draft (never on the selected row), then the last message. */
export function secondLine(
  conversation: Pick<Conversation, 'lastMessage' | 'topic'>,
  typing: readonly string[],
  draft: string | null,
  selected: boolean,
): SecondLine {
  if (typing.length > 0) return { kind: 'typing', names: typing };
  if (draft !== null && !selected) return { kind: 'draft', text: draft };
  return {
    kind: 'preview',
    text: conversation.lastMessage?.preview || conversation.topic || NEW_CONVERSATION_TEXT,
  };
}

export function unreadBadgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}

/** The conversations Alt+↑/↓ moves between; with Shift only the unread ones and the selected. */
export function altCandidates(
  rows: readonly ListRow[],
  selectedId: string | null,
  unreadOnly: boolean,
): Conversation[] {
  const candidates: Conversation[] = [];
  for (const row of rows) {
    if (row.kind !== 'conversation') continue;
    const { conversation } = row;
    if (!unreadOnly || conversation.viewer.unreadCount > 0 || conversation.id === selectedId) {
      candidates.push(conversation);
    }
  }
  return candidates;
}

/** The conversation Alt+↑/↓ selects, or null when there is none to go to. */
export function altTarget(
  candidates: readonly Conversation[],
  selectedId: string | null,
  direction: 1 | -1,
): Conversation | null {
  if (candidates.length === 0) return null;
  const index = candidates.findIndex((candidate) => candidate.id === selectedId);
  if (index === -1) return candidates[0] ?? null;
  const next = (index + direction + candidates.length) % candidates.length;
  return candidates[next] ?? null;
}
