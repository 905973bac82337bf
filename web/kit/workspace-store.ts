// The main window's interface state that is not server data: the page shown (navigation is not
// by URL), the selected conversation, open panels and dialogs, and three preferences that survive
// a restart. Framework-free; components read it through `useWorkspaceStore`.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { ConversationFilter } from '../service/types/conversations';
import { PREFERENCE_KEYS, readPreference, writePreference } from './preferences';

export const WORKSPACE_RAILS = [
  'messages',
  'home',
  'business',
  'admin',
  'feed',
  'discover',
  'activity',
  'files',
  'settings',
  'calls',
] as const;

export type WorkspaceRail = (typeof WORKSPACE_RAILS)[number];

export type Density = 'compact' | 'comfortable';

export type { ColorMode } from './color-mode-store';

export const SIDEBAR_WIDTH_MIN = 264;
export const SIDEBAR_WIDTH_MAX = 420;
export const SIDEBAR_WIDTH_DEFAULT = 316;

/** Rounds a width to whole pixels within the sidebar's range; anything not finite is the default. */
export function clampSidebarWidth(width: number): number {
  if (!Number.isFinite(width)) {
    return SIDEBAR_WIDTH_DEFAULT;
  }
  return Math.min(SIDEBAR_WIDTH_MAX, Math.max(SIDEBAR_WIDTH_MIN, Math.round(width)));
}

export function readStoredDensity(): Density {
  // Exact comparison: anything but "compact" (even "COMPACT") is the default.
  return readPreference(PREFERENCE_KEYS.density) === 'compact' ? 'compact' : 'comfortable';
}

export function readStoredSidebarWidth(): number {
  const stored = readPreference(PREFERENCE_KEYS.sidebarWidth);
  // Number() ignores surrounding blanks and reads "" as 0, which then clamps to the minimum.
  return stored === null ? SIDEBAR_WIDTH_DEFAULT : clampSidebarWidth(Number(stored));
}

export function readStoredComposerExpanded(): boolean {
  return readPreference(PREFERENCE_KEYS.composerExpanded) !== 'false';
}

export interface WorkspaceFields {
  rail: WorkspaceRail;
  businessEntryVersion: number;
  filter: ConversationFilter;
  conversationId: string | null;
  inboxOpen: boolean;
  jumpMessageId: string | null;
  jumpRequestId: number;
  inspectorOpen: boolean;
  conversationSearchOpen: boolean;
  commandOpen: boolean;
  shortcutsOpen: boolean;
  newConversationOpen: boolean;
  search: string;
  density: Density;
  composerExpanded: boolean;
  sidebarWidth: number;
}

export interface WorkspaceActions {
  setRail: (rail: WorkspaceRail) => void;
  openBusiness: () => void;
  setFilter: (filter: ConversationFilter) => void;
  selectConversation: (id: string | null) => void;
  setInboxOpen: (open: boolean) => void;
  setJumpMessageId: (id: string | null) => void;
  setInspectorOpen: (open: boolean) => void;
  setConversationSearchOpen: (open: boolean) => void;
  setCommandOpen: (open: boolean) => void;
  setShortcutsOpen: (open: boolean) => void;
  setNewConversationOpen: (open: boolean) => void;
  setSearch: (text: string) => void;
  setDensity: (density: Density) => void;
  setComposerExpanded: (expanded: boolean) => void;
  setSidebarWidth: (width: number) => void;
  resetAccountState: () => void;
}

export type WorkspaceState = WorkspaceFields & WorkspaceActions;

// What belongs to the signed-in account and must not leak to the next one on this window.
const accountDefaults = {
  filter: 'all',
  conversationId: null,
  inboxOpen: false,
  jumpMessageId: null,
  inspectorOpen: false,
  conversationSearchOpen: false,
  commandOpen: false,
  shortcutsOpen: false,
  newConversationOpen: false,
  search: '',
} as const satisfies Partial<WorkspaceFields>;

/** A fresh store with the preferences read from local storage now. */
export function createWorkspaceStore(): StoreApi<WorkspaceState> {
  return createStore<WorkspaceState>()((set) => ({
    rail: 'messages',
    businessEntryVersion: 0,
    jumpRequestId: 0,
    ...accountDefaults,
    density: readStoredDensity(),
    composerExpanded: readStoredComposerExpanded(),
    sidebarWidth: readStoredSidebarWidth(),

    setRail: (rail) => {
      set({ rail });
    },
    openBusiness: () => {
      // Raised even when the business rail is already shown: the workspace returns to its picker.
      set((state) => ({
        rail: 'business',
        businessEntryVersion: state.businessEntryVersion + 1,
      }));
    },
    setFilter: (filter) => {
      set({ filter });
    },
    selectConversation: (id) => {
      set({
        conversationId: id,
        inboxOpen: false,
        conversationSearchOpen: false,
        jumpMessageId: null,
      });
    },
    setInboxOpen: (open) => {
      set({ inboxOpen: open });
    },
    setJumpMessageId: (id) => {
      // A new request id every time, so jumping twice to one message still scrolls again.
      set((state) => ({ jumpMessageId: id, jumpRequestId: state.jumpRequestId + 1 }));
    },
    setInspectorOpen: (open) => {
      set({ inspectorOpen: open });
    },
    setConversationSearchOpen: (open) => {
      set({ conversationSearchOpen: open });
    },
    setCommandOpen: (open) => {
      set({ commandOpen: open });
    },
    setShortcutsOpen: (open) => {
      set({ shortcutsOpen: open });
    },
    setNewConversationOpen: (open) => {
      set({ newConversationOpen: open });
    },
    setSearch: (text) => {
      set({ search: text });
    },
    setDensity: (density) => {
      writePreference(PREFERENCE_KEYS.density, density);
      set({ density });
    },
    setComposerExpanded: (expanded) => {
      writePreference(PREFERENCE_KEYS.composerExpanded, expanded ? 'true' : 'false');
      set({ composerExpanded: expanded });
    },
    setSidebarWidth: (width) => {
      const sidebarWidth = clampSidebarWidth(width);
      writePreference(PREFERENCE_KEYS.sidebarWidth, String(sidebarWidth));
      set({ sidebarWidth });
    },
    resetAccountState: () => {
      // The rail, the preferences and the counters stay: the next account starts on the last page.
      set(accountDefaults);
    },
  }));
}

/** The window's one workspace store, created when the web client starts. */
export const workspaceStore = createWorkspaceStore();

/** Selects a slice of the workspace state; the component re-renders when that slice changes. */
export function useWorkspaceStore<T>(selector: (state: WorkspaceState) => T): T {
  return useStore(workspaceStore, selector);
}

// The actions never change, so non-component code may call them directly.
export const {
  setRail,
  openBusiness,
  setFilter,
  selectConversation,
  setInboxOpen,
  setJumpMessageId,
  setInspectorOpen,
  setConversationSearchOpen,
  setCommandOpen,
  setShortcutsOpen,
  setNewConversationOpen,
  setSearch,
  setDensity,
  setComposerExpanded,
  setSidebarWidth,
  resetAccountState,
} = workspaceStore.getState();
