import { act, cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { COMMANDS, installFakeShell } from '../../service/native/fake-shell.test-support';
import { sessionStore } from '../../service/session-store';
import { updateStore, type UpdateStatus } from '../updates';
import { INITIAL_UPDATE_STATE } from '../updates/update-store';
import { setRail, workspaceStore } from '../../kit/workspace-store';
import { NavigationRail } from './navigation-rail';
import { railItemDescription, RAIL_ITEMS } from './rail-items';
import {
  installPointerCapture,
  renderInShell,
  resetWorkspace,
  signIn,
} from './desktop.test-support';

const rail = () => screen.getByRole('navigation', { name: "Asosiy bo'limlar" });
const item = (name: string) => within(rail()).getByRole('button', { name });
const itemsBlock = () => rail().querySelector<HTMLElement>('.rail-items');
const badge = () => rail().querySelector('.rail-badge');

beforeAll(installPointerCapture);

beforeEach(() => {
  localStorage.clear();
  resetWorkspace();
  updateStore.setState({ ...INITIAL_UPDATE_STATE });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('NavigationRail items', () => {
  it('lists the pages in order, with settings and the update button in the footer', () => {
    signIn();
    renderInShell(<NavigationRail />);

    const [items, footer] = [itemsBlock(), rail().querySelector<HTMLElement>('.rail-footer')];
    if (!items || !footer) throw new Error('rail blocks missing');
    expect(
      within(items)
        .getAllByRole('button')
        .map(
          (button) =>
            button.querySelector('.rail-label')?.textContent ?? button.getAttribute('aria-label'),
        ),
    ).toEqual([
      'Faollik',
      'Chat',
      "Qo'ng'iroqlar",
      'Fayllar',
      'Bosh sahifa',
      'Lenta',
      'Kashf',
      'Biznes',
    ]);
    expect(
      within(footer)
        .getAllByRole('button')
        .map(
          (button) =>
            button.querySelector('.rail-label')?.textContent ?? button.getAttribute('aria-label'),
        ),
    ).toEqual(['Sozlamalar', 'Yangilanishlarni tekshirish']);
  });

  it('shows the admin item to a super administrator only', () => {
    signIn({ viewer: { isSuperAdmin: true } });
    renderInShell(<NavigationRail />);
    expect(
      within(rail())
        .getAllByRole('button')
        .map(
          (button) =>
            button.querySelector('.rail-label')?.textContent ?? button.getAttribute('aria-label'),
        ),
    ).toContain('Admin');

    act(() => {
      signIn();
    });
    expect(within(rail()).queryByRole('button', { name: 'Admin' })).toBeNull();
  });

  it('marks the selected item as the current page and draws its filled icon', () => {
    signIn();
    renderInShell(<NavigationRail />);
    act(() => {
      setRail('files');
    });

    expect(item('Fayllar')).toHaveAttribute('aria-current', 'page');
    expect(item('Fayllar')).toHaveClass('rail-item', 'rail-item-active');
    expect(item('Chat')).not.toHaveAttribute('aria-current');
    const filled = item('Fayllar').querySelector('svg')?.innerHTML;
    act(() => {
      setRail('home');
    });
    expect(item('Fayllar').querySelector('svg')?.innerHTML).not.toBe(filled);
  });
});

describe('the unread badge', () => {
  it('shows 100 unread messages as "99+", then the count, and disappears at 0', () => {
    signIn({ unreadMessages: 100 });
    renderInShell(<NavigationRail />);
    expect(badge()?.textContent).toBe('99+');
    expect(badge()).toHaveAttribute('aria-hidden', 'true');
    expect(item('Chat').contains(badge())).toBe(true);

    act(() => {
      sessionStore
        .getState()
        .setUnread({ conversations: 1, messages: 7, mentions: 0, requests: 0 });
    });
    expect(badge()?.textContent).toBe('7');

    act(() => {
      sessionStore
        .getState()
        .setUnread({ conversations: 0, messages: 0, mentions: 0, requests: 0 });
    });
    expect(badge()).toBeNull();
  });

  it("carries the exact count in the chat item's description", async () => {
    const user = userEvent.setup();
    signIn({ unreadMessages: 100 });
    renderInShell(<NavigationRail />);

    await user.hover(item('Chat'));

    expect(await screen.findByText("Chat · 100 ta o'qilmagan xabar")).toBeInTheDocument();
  });

  it.each([
    ['messages', 3, "Chat · 3 ta o'qilmagan xabar"],
    ['messages', 0, 'Chat'],
    ['admin', 3, 'Super admin'],
    ['files', 3, 'Fayllar'],
  ])('describes %s with %d unread as "%s"', (value, unread, expected) => {
    const definition = RAIL_ITEMS.find((candidate) => candidate.rail === value);
    if (!definition) throw new Error(`no item ${value}`);
    expect(railItemDescription(definition, unread)).toBe(expected);
  });
});

describe('pressing an item', () => {
  it('opens the chat list first when choosing the chats', async () => {
    const user = userEvent.setup();
    signIn();
    workspaceStore.setState({ rail: 'home', inboxOpen: false, conversationId: 'c1' });
    renderInShell(<NavigationRail />);

    await user.click(item('Chat'));

    expect(workspaceStore.getState()).toMatchObject({ rail: 'messages', inboxOpen: true });
  });

  it('returns the business workspace to its picker even when it is already shown', async () => {
    const user = userEvent.setup();
    signIn();
    renderInShell(<NavigationRail />);

    await user.click(item('Biznes'));
    await user.click(item('Biznes'));

    expect(workspaceStore.getState()).toMatchObject({ rail: 'business', businessEntryVersion: 2 });
  });

  it.each([
    ['Faollik', 'activity'],
    ["Qo'ng'iroqlar", 'calls'],
    ['Lenta', 'feed'],
    ['Sozlamalar', 'settings'],
  ])('"%s" shows the %s page', async (label, value) => {
    const user = userEvent.setup();
    signIn();
    renderInShell(<NavigationRail />);

    await user.click(item(label));

    expect(workspaceStore.getState().rail).toBe(value);
  });
});

describe('the rail marker', () => {
  it('is centred on the current item, and hidden on the settings page', () => {
    vi.spyOn(HTMLElement.prototype, 'offsetTop', 'get').mockImplementation(function (
      this: HTMLElement,
    ) {
      return this.querySelector('.rail-label')?.textContent === 'Fayllar' ? 180 : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(56);
    signIn();
    renderInShell(<NavigationRail />);

    act(() => {
      setRail('files');
    });
    expect(itemsBlock()).toHaveAttribute('data-marker', 'on');
    expect(itemsBlock()?.style.getPropertyValue('--rail-marker-y')).toBe('196px');
    expect(rail().querySelector('.rail-marker')).toHaveAttribute('aria-hidden', 'true');

    act(() => {
      setRail('settings');
    });
    expect(itemsBlock()).toHaveAttribute('data-marker', 'off');
  });

  it('moves again when the window is resized', () => {
    let top = 100;
    vi.spyOn(HTMLElement.prototype, 'offsetTop', 'get').mockImplementation(() => top);
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(48);
    signIn();
    renderInShell(<NavigationRail />);
    expect(itemsBlock()?.style.getPropertyValue('--rail-marker-y')).toBe('112px');

    top = 60;
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(itemsBlock()?.style.getPropertyValue('--rail-marker-y')).toBe('72px');
  });
});

describe('the update button', () => {
  const updateButton = () => item('Yangilanishlarni tekshirish');

  it.each([
    ['idle', false],
    ['checking', true],
    ['downloading', true],
    ['installing', true],
    ['available', false],
    ['error', false],
  ] as const)('while %s is disabled: %s', (status: UpdateStatus, disabled) => {
    signIn();
    updateStore.setState({ status });
    renderInShell(<NavigationRail />);

    expect(updateButton().hasAttribute('disabled')).toBe(disabled);
    expect(updateButton().querySelector('svg')?.classList.contains('spin')).toBe(
      status === 'checking',
    );
    expect(updateButton().querySelector('.rail-update-dot') !== null).toBe(status === 'available');
  });

  it('runs a manual check', async () => {
    const user = userEvent.setup();
    const shell = installFakeShell();
    shell.on(COMMANDS.updater.check, () => null);
    try {
      signIn();
      renderInShell(<NavigationRail />);

      await user.click(updateButton());

      await waitFor(() => {
        expect(updateStore.getState()).toMatchObject({ status: 'current', manualCheck: true });
      });
      expect(shell.callsOf(COMMANDS.updater.check)).toHaveLength(1);
    } finally {
      shell.remove();
    }
  });
});
