import { act, cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  envelope,
  installFakeService,
  type FakeReply,
} from '../../service/fake-service.test-support';
import { sessionStore } from '../../service/session-store';
import { DRAG_REGION_ATTRIBUTE } from '../../kit';
import { workspaceStore } from '../../kit/workspace-store';
import {
  installDialogSupport,
  installPointerCapture,
  renderInShell,
  resetWorkspace,
  signIn,
} from './desktop.test-support';
import { TitleBar } from './title-bar';

const ACCOUNT_MENU = 'Akkaunt menyusi';
const DIALOG_TITLE = 'Hisobdan chiqasizmi?';

let shell: FakeShell | null = null;

beforeAll(() => {
  installPointerCapture();
  installDialogSupport();
});

beforeEach(() => {
  localStorage.clear();
  resetWorkspace();
  signIn();
});

afterEach(() => {
  act(() => {
    toast.dismiss();
  });
  cleanup();
  shell?.remove();
  shell = null;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('TitleBar', () => {
  it('is a drag region with the brand, the search, the actions and the window controls', () => {
    renderInShell(<TitleBar />);
    const bar = screen.getByRole('banner');

    expect(bar).toHaveClass('title-bar');
    expect(bar).toHaveAttribute(DRAG_REGION_ATTRIBUTE, 'true');
    expect(bar.querySelector('.title-brand')).toHaveAttribute(DRAG_REGION_ATTRIBUTE, 'true');
    expect(bar.querySelector('.title-brand')?.textContent).toBe('Tavlo');
    within(bar).getByRole('group');
    within(bar).getByRole('button', { name: 'Yopish' });
  });

  it('opens the command palette from the search button', async () => {
    const user = userEvent.setup();
    renderInShell(<TitleBar />);

    const search = screen.getByRole('button', {
      name: /^Suhbatlar, odamlar va tezkor amallarni qidiring/,
    });
    expect(search).toHaveClass('title-search');
    expect(search.querySelector('kbd')?.textContent).toBe('Ctrl+K');
    await user.click(search);

    expect(workspaceStore.getState().commandOpen).toBe(true);
  });
});

describe('the density button', () => {
  it('names the density it switches to, and stores the choice', async () => {
    const user = userEvent.setup();
    renderInShell(<TitleBar />);

    const comfortable = screen.getByRole('button', { name: "Ixcham ko'rinishga o'tish" });
    expect(comfortable).toHaveAttribute('aria-pressed', 'false');
    await user.hover(comfortable);
    expect(await screen.findByText("Ixcham ko'rinish")).toBeInTheDocument();

    await user.click(comfortable);

    const compact = screen.getByRole('button', { name: "Qulay ko'rinishga o'tish" });
    expect(compact).toHaveAttribute('aria-pressed', 'true');
    expect(workspaceStore.getState().density).toBe('compact');
    expect(localStorage.getItem('tavlo-desktop-density')).toBe('compact');
    expect(await screen.findByText("Qulay ko'rinish")).toBeInTheDocument();
  });
});

describe('the account menu', () => {
  it.each([
    ['the user name', {}, 'Aziz', '@aziz'],
    ['the phone without a user name', { username: null }, 'Aziz', '+998901234567'],
  ])('shows the name and %s', async (_case, viewer, name, handle) => {
    const user = userEvent.setup();
    signIn({ viewer });
    renderInShell(<TitleBar />);

    await user.click(screen.getByRole('button', { name: ACCOUNT_MENU }));

    const menu = await screen.findByRole('menu');
    const popover = menu.closest('.account-menu') ?? document.body;
    expect(within(popover as HTMLElement).getByText(name).tagName).toBe('STRONG');
    within(popover as HTMLElement).getByText(handle);
  });

  it('switches to the settings page from "Sozlamalar"', async () => {
    const user = userEvent.setup();
    renderInShell(<TitleBar />);

    await user.click(screen.getByRole('button', { name: ACCOUNT_MENU }));
    await user.click(await screen.findByRole('menuitem', { name: 'Sozlamalar' }));

    expect(workspaceStore.getState().rail).toBe('settings');
  });
});

describe('signing out from the title bar', () => {
  let vault: string | null;
  let logout: () => FakeReply | Promise<FakeReply>;

  beforeEach(() => {
    vault = '{"accessToken":"a","refreshToken":"r","expiresIn":900,"refreshExpiresAt":null}';
    shell = installFakeShell();
    shell.on(COMMANDS.vault.read, () => vault);
    shell.on(COMMANDS.vault.clear, () => {
      vault = null;
      return null;
    });
    logout = () => envelope({ revoked: 1 });
    installFakeService(() => logout());
  });

  async function openDialog(user: ReturnType<typeof userEvent.setup>) {
    await user.click(screen.getByRole('button', { name: ACCOUNT_MENU }));
    await user.click(await screen.findByRole('menuitem', { name: 'Hisobdan chiqish' }));
    return screen.findByRole('dialog', { name: DIALOG_TITLE });
  }

  it('closes on "Bekor qilish" and gives focus back to the account menu trigger', async () => {
    const user = userEvent.setup();
    renderInShell(<TitleBar />);

    const dialog = await openDialog(user);
    within(dialog).getByText(
      'Bu kompyuterdagi sessiya yopiladi. Qayta kirish uchun telefoningiz bilan QR kodni skanerlaysiz.',
    );
    await user.click(within(dialog).getByRole('button', { name: 'Bekor qilish' }));

    await waitFor(() => {
      expect(screen.queryByRole('dialog')).toBeNull();
    });
    await waitFor(() => {
      expect(screen.getByRole('button', { name: ACCOUNT_MENU })).toHaveFocus();
    });
    expect(sessionStore.getState().status).toBe('signed-in');
  });

  it('closes on a press outside it, on its backdrop', async () => {
    const user = userEvent.setup();
    renderInShell(<TitleBar />);

    const dialog = await openDialog(user);
    await user.click(within(dialog).getByText(/Bu kompyuterdagi sessiya yopiladi/));
    expect(screen.getByRole('dialog', { name: DIALOG_TITLE })).toBeInTheDocument();
    await user.click(dialog);

    await waitFor(() => {
      expect(screen.queryByRole('dialog')).toBeNull();
    });
  });

  it("stays busy and cannot be dismissed while signing out, then signs out and resets the account's workspace", async () => {
    const user = userEvent.setup();
    let answer: (reply: FakeReply) => void = () => undefined;
    logout = () =>
      new Promise<FakeReply>((resolve) => {
        answer = resolve;
      });
    workspaceStore.setState({
      conversationId: 'c1',
      search: 'Dil',
      filter: 'unread',
      inspectorOpen: true,
      conversationSearchOpen: true,
    });
    renderInShell(<TitleBar />);

    const dialog = await openDialog(user);
    await user.click(within(dialog).getByRole('button', { name: 'Hisobdan chiqish' }));

    const busy = within(dialog).getByRole('button', { name: 'Chiqilmoqda…' });
    expect(busy).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Bekor qilish' })).toBeDisabled();
    await user.keyboard('{Escape}');
    await user.click(dialog);
    expect(screen.getByRole('dialog', { name: DIALOG_TITLE })).toBeInTheDocument();

    answer(envelope({ revoked: 1 }));
    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-out');
    });
    expect(vault).toBeNull();
    expect(workspaceStore.getState()).toMatchObject({
      conversationId: null,
      search: '',
      filter: 'all',
      inspectorOpen: false,
      conversationSearchOpen: false,
    });
    await waitFor(() => {
      expect(screen.queryByRole('dialog')).toBeNull();
    });
  });

  it('stays open with the error toast when the session cannot be removed', async () => {
    const user = userEvent.setup();
    shell?.on(COMMANDS.vault.clear, () => {
      throw new NativeFailure('Couldn\u2019t access platform secure storage');
    });
    renderInShell(<TitleBar />);

    const dialog = await openDialog(user);
    await user.click(within(dialog).getByRole('button', { name: 'Hisobdan chiqish' }));

    expect(await screen.findByText("Sessiyani qurilmadan o'chirib bo'lmadi")).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Hisobdan chiqish' })).toBeEnabled();
    expect(screen.getByRole('dialog', { name: DIALOG_TITLE })).toBeInTheDocument();
    expect(sessionStore.getState().status).toBe('signed-in');
  });

  it('signs out even when the service cannot be told', async () => {
    const user = userEvent.setup();
    logout = () => 'network-down';
    renderInShell(<TitleBar />);

    const dialog = await openDialog(user);
    await user.click(within(dialog).getByRole('button', { name: 'Hisobdan chiqish' }));

    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-out');
    });
  });
});
