import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeService, pending } from '../../service/fake-service.test-support';
import { ChatSearchStandIn } from '../../kit/workspace-actions.test-support';
import { workspaceStore } from '../../kit/workspace-store';
import { ConversationPanel } from './conversation-panel';

interface Setting {
  readonly conversationId?: string | null;
  readonly narrow?: boolean;
  readonly inboxOpen?: boolean;
  readonly dialog?: boolean;
}

type Outcome = 'search pane' | 'list search' | 'nothing';

/** The panel of a conversation whose answers never come, beside the chat list's search input. */
function renderPanel(setting: Setting, onViewShown?: () => void): HTMLInputElement {
  installFakeService(() => pending());
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: setting.narrow === true && query.includes('max-width'),
    media: query,
    onchange: null,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
    addListener: () => undefined,
    removeListener: () => undefined,
    dispatchEvent: () => false,
  }));
  workspaceStore.setState({
    conversationId: setting.conversationId === undefined ? 'c1' : setting.conversationId,
    inboxOpen: setting.inboxOpen ?? false,
    conversationSearchOpen: false,
    inspectorOpen: true,
  });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const { container } = render(
    <QueryClientProvider client={client}>
      <ChatSearchStandIn defaultValue="Oila" />
      {setting.dialog === true && <dialog open>Ochiq oyna</dialog>}
      <ConversationPanel onViewShown={onViewShown} />
    </QueryClientProvider>,
  );
  const input = container.querySelector<HTMLInputElement>('.sidebar-search input');
  if (input === null) throw new Error('no list search');
  return input;
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

// Generous: the first panel of a run mounts slowly on a loaded machine.
describe('the find shortcut of the conversation panel', { timeout: 30_000 }, () => {
  it.each<[string, KeyboardEventInit, Setting, Outcome]>([
    ['Ctrl+F', { key: 'f', ctrlKey: true }, {}, 'search pane'],
    ['Meta+Shift+F', { key: 'F', metaKey: true, shiftKey: true }, {}, 'search pane'],
    ['Ctrl+F on a Cyrillic layout', { key: 'а', code: 'KeyF', ctrlKey: true }, {}, 'search pane'],
    ['F alone', { key: 'f' }, {}, 'nothing'],
    ['a held key repeating', { key: 'f', ctrlKey: true, repeat: true }, {}, 'nothing'],
    ['during text composition', { key: 'f', ctrlKey: true, isComposing: true }, {}, 'nothing'],
    ['with a dialog open', { key: 'f', ctrlKey: true }, { dialog: true }, 'nothing'],
    [
      'narrow, with the chat list shown',
      { key: 'f', ctrlKey: true },
      { narrow: true, inboxOpen: true },
      'list search',
    ],
    [
      'narrow, with the conversation shown',
      { key: 'f', ctrlKey: true },
      { narrow: true, inboxOpen: false },
      'search pane',
    ],
    ['with no conversation', { key: 'f', ctrlKey: true }, { conversationId: null }, 'list search'],
  ])('%s', (_, init, setting, outcome) => {
    const listSearch = renderPanel(setting);
    const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    window.dispatchEvent(event);

    const state = workspaceStore.getState();
    expect(state.conversationSearchOpen).toBe(outcome === 'search pane');
    // The search pane and the details exclude each other.
    expect(state.inspectorOpen).toBe(outcome !== 'search pane');
    expect(document.activeElement === listSearch).toBe(outcome === 'list search');
    if (outcome === 'list search') {
      expect([listSearch.selectionStart, listSearch.selectionEnd]).toEqual([0, 'Oila'.length]);
    }
    expect(event.defaultPrevented).toBe(outcome !== 'nothing');
  });
});

// The view's code is compiled on its first import in the case: on a loaded two-core machine that
// took longer than the usual wait.
const CODE_ARRIVES_MS = 60_000;

describe('the conversation view', { timeout: 2 * CODE_ARRIVES_MS }, () => {
  it('is reported once drawn, after its code has come, and again for each conversation', async () => {
    const shown = vi.fn();
    renderPanel({}, shown);
    // The header and the timeline are a chunk of their own: the panel is empty until they came.
    const timeline = () => document.querySelector('.conversation-main [role="region"]');
    expect(document.querySelector('.conversation-panel')?.childElementCount).toBe(0);
    expect(shown).not.toHaveBeenCalled();
    await waitFor(
      () => {
        expect(shown).toHaveBeenCalledTimes(1);
      },
      { timeout: CODE_ARRIVES_MS },
    );
    expect(timeline()).not.toBeNull();

    act(() => {
      workspaceStore.setState({ conversationId: 'c2' });
    });
    expect(shown).toHaveBeenCalledTimes(2);
  });
});
