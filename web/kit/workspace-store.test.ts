import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PREFERENCE_KEYS } from './preferences';
import {
  clampSidebarWidth,
  createWorkspaceStore,
  setRail,
  useWorkspaceStore,
  workspaceStore,
} from './workspace-store';

function brokenStorage() {
  const refuse = () => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  };
  vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refuse);
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(refuse);
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('clampSidebarWidth', () => {
  it.each([
    [316, 316],
    [300.6, 301],
    [300.5, 301],
    [263.4, 264],
    [100, 264],
    [-5, 264],
    [420.4, 420],
    [1000, 420],
    [Number.NaN, 316],
    [Number.POSITIVE_INFINITY, 316],
    [Number.NEGATIVE_INFINITY, 316],
  ])('holds %s at %s', (width, expected) => {
    expect(clampSidebarWidth(width)).toBe(expected);
  });
});

describe('workspace store at start', () => {
  it('starts on the messages rail with default preferences when nothing is stored', () => {
    const state = createWorkspaceStore().getState();
    expect(state).toMatchObject({
      rail: 'messages',
      businessEntryVersion: 0,
      filter: 'all',
      conversationId: null,
      jumpMessageId: null,
      jumpRequestId: 0,
      search: '',
      density: 'comfortable',
      composerExpanded: true,
      sidebarWidth: 316,
    });
  });

  it.each([
    ['500', 420],
    ['100', 264],
    ['300.6', 301],
    [' 350 ', 350],
    ['letters', 316],
    ['', 264],
    ['Infinity', 316],
    ['1e999', 316],
  ])('reads a stored sidebar width of %j as %s', (stored, expected) => {
    localStorage.setItem(PREFERENCE_KEYS.sidebarWidth, stored);
    expect(createWorkspaceStore().getState().sidebarWidth).toBe(expected);
  });

  it.each([
    ['compact', 'compact'],
    ['comfortable', 'comfortable'],
    ['COMPACT', 'comfortable'],
    ['{"corrupt"', 'comfortable'],
  ])('reads a stored density of %j as %s', (stored, expected) => {
    localStorage.setItem(PREFERENCE_KEYS.density, stored);
    expect(createWorkspaceStore().getState().density).toBe(expected);
  });

  it.each([
    ['false', false],
    ['true', true],
    ['FALSE', true],
    ['0', true],
    ['', true],
  ])('reads a stored composer expansion of %j as %s', (stored, expected) => {
    localStorage.setItem(PREFERENCE_KEYS.composerExpanded, stored);
    expect(createWorkspaceStore().getState().composerExpanded).toBe(expected);
  });

  it('starts with defaults and still changes its state when local storage fails', () => {
    localStorage.setItem(PREFERENCE_KEYS.density, 'compact');
    brokenStorage();

    const store = createWorkspaceStore();
    expect(store.getState()).toMatchObject({
      density: 'comfortable',
      composerExpanded: true,
      sidebarWidth: 316,
    });

    store.getState().setDensity('compact');
    store.getState().setComposerExpanded(false);
    store.getState().setSidebarWidth(400);
    expect(store.getState()).toMatchObject({
      density: 'compact',
      composerExpanded: false,
      sidebarWidth: 400,
    });
  });
});

describe('workspace store preferences', () => {
  it('stores the clamped sidebar width, so 1000 is kept as 420', () => {
    const store = createWorkspaceStore();
    store.getState().setSidebarWidth(1000);
    expect(store.getState().sidebarWidth).toBe(420);
    expect(localStorage.getItem(PREFERENCE_KEYS.sidebarWidth)).toBe('420');
  });

  it('stores density and composer expansion so that a new window starts with them', () => {
    const store = createWorkspaceStore();
    store.getState().setDensity('compact');
    store.getState().setComposerExpanded(false);
    store.getState().setSidebarWidth(287.7);

    expect(localStorage.getItem(PREFERENCE_KEYS.density)).toBe('compact');
    expect(localStorage.getItem(PREFERENCE_KEYS.composerExpanded)).toBe('false');
    expect(createWorkspaceStore().getState()).toMatchObject({
      density: 'compact',
      composerExpanded: false,
      sidebarWidth: 288,
    });
  });
});

describe('workspace store navigation', () => {
  it('selecting a conversation closes the search and drops a pending jump but keeps the inspector', () => {
    const store = createWorkspaceStore();
    const { setInspectorOpen, setConversationSearchOpen, setJumpMessageId, setInboxOpen } =
      store.getState();
    setInspectorOpen(true);
    setConversationSearchOpen(true);
    setInboxOpen(true);
    setJumpMessageId('m1');

    store.getState().selectConversation('c2');

    expect(store.getState()).toMatchObject({
      conversationId: 'c2',
      inboxOpen: false,
      conversationSearchOpen: false,
      jumpMessageId: null,
      inspectorOpen: true,
      jumpRequestId: 1,
    });

    store.getState().selectConversation(null);
    expect(store.getState().conversationId).toBeNull();
  });

  it('makes every jump a new request, also to the same message', () => {
    const store = createWorkspaceStore();
    store.getState().setJumpMessageId('m1');
    const first = store.getState().jumpRequestId;
    store.getState().setJumpMessageId('m1');
    expect(store.getState().jumpMessageId).toBe('m1');
    expect(store.getState().jumpRequestId).not.toBe(first);
  });

  it('raises the business entry version on every entry, also when already on the business rail', () => {
    const store = createWorkspaceStore();
    store.getState().openBusiness();
    store.getState().openBusiness();
    expect(store.getState()).toMatchObject({ rail: 'business', businessEntryVersion: 2 });
  });

  it('resets the account state at sign-out but keeps the rail, the preferences and the counters', () => {
    const store = createWorkspaceStore();
    const s = store.getState();
    s.setRail('files');
    s.setFilter('unread');
    s.selectConversation('c1');
    s.setJumpMessageId('m1');
    s.setInboxOpen(true);
    s.setInspectorOpen(true);
    s.setConversationSearchOpen(true);
    s.setCommandOpen(true);
    s.setShortcutsOpen(true);
    s.setNewConversationOpen(true);
    s.setSearch('Ali');
    s.setDensity('compact');
    s.setSidebarWidth(300);
    s.openBusiness();

    store.getState().resetAccountState();

    expect(store.getState()).toMatchObject({
      rail: 'business',
      businessEntryVersion: 1,
      filter: 'all',
      conversationId: null,
      jumpMessageId: null,
      jumpRequestId: 1,
      inboxOpen: false,
      inspectorOpen: false,
      conversationSearchOpen: false,
      commandOpen: false,
      shortcutsOpen: false,
      newConversationOpen: false,
      search: '',
      density: 'compact',
      sidebarWidth: 300,
    });
  });
});

describe('the window store and its hook', () => {
  it('re-renders a selecting component when the exported action changes its field', () => {
    const { result } = renderHook(() => useWorkspaceStore((state) => state.rail));
    expect(result.current).toBe(workspaceStore.getState().rail);

    act(() => {
      setRail('calls');
    });
    expect(result.current).toBe('calls');
    expect(workspaceStore.getState().rail).toBe('calls');
  });
});
