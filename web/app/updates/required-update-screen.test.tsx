import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import type { UpdateState } from './update-store';

const CHECK = COMMANDS.updater.check;
const OPEN_URL = COMMANDS.opener.openUrl;
const INSTALLER = 'https://storage.tavlo.uz/desktop-releases/stable/Tavlo-setup.exe';

let shell: FakeShell;

async function renderScreen(downloadUrl: string | null = null) {
  vi.resetModules();
  const [{ RequiredUpdateScreen }, flow] = await Promise.all([
    import('./required-update-screen'),
    import('./update-store'),
  ]);
  render(
    <StrictMode>
      <RequiredUpdateScreen version="0.4.0" downloadUrl={downloadUrl} />
    </StrictMode>,
  );
  // The check it starts when shown.
  await act(() => flow.checkForUpdates());
  return flow;
}

// Each test loads the modules afresh; the first load compiles them, which on a loaded two-core
// machine can take longer than a hook's usual time.
beforeAll(async () => {
  await import('./required-update-screen');
}, 120_000);

beforeEach(() => {
  shell = installFakeShell();
  shell.on(CHECK, () => null);
  shell.on(OPEN_URL, () => null);
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.unstubAllGlobals();
});

describe('RequiredUpdateScreen', () => {
  it('asks for the minimum version and checks for it by hand once when shown', async () => {
    await renderScreen();

    const main = screen.getByRole('main');
    expect(main).toHaveClass('offline-screen', 'update-required-screen');
    expect(screen.getByRole('heading', { name: 'Tavloni yangilash kerak' })).toBeVisible();
    expect(main).toHaveTextContent("Xavfsiz davom etish uchun kamida 0.4.0 versiyasini o'rnating.");
    expect(shell.callsOf(CHECK)).toHaveLength(1);
    // A manual check that found nothing: the way left is to check again.
    expect(screen.getByRole('button', { name: 'Qayta tekshirish' })).toBeEnabled();
  });

  interface ButtonCase {
    readonly name: string;
    readonly change: Partial<UpdateState>;
    readonly url: string | null;
    readonly label: string;
    readonly enabled: boolean;
  }

  it.each<ButtonCase>([
    {
      name: 'an available update',
      change: { status: 'available', version: '0.4.2' },
      url: INSTALLER,
      label: "Tavlo 0.4.2 ni o'rnatish",
      enabled: true,
    },
    {
      name: 'a download of unknown size',
      change: { status: 'downloading', progress: null },
      url: null,
      label: 'Yuklanmoqda…',
      enabled: false,
    },
    {
      name: 'a download at 40%',
      change: { status: 'downloading', progress: 40 },
      url: null,
      label: 'Yuklanmoqda · 40%',
      enabled: false,
    },
    {
      name: 'an installation',
      change: { status: 'installing', progress: 100 },
      url: null,
      label: "O'rnatilmoqda…",
      enabled: false,
    },
    {
      name: 'no update but an installer link',
      change: { status: 'current' },
      url: INSTALLER,
      label: "O'rnatuvchini yuklab olish",
      enabled: true,
    },
    {
      name: 'a check running',
      change: { status: 'checking' },
      url: null,
      label: 'Tekshirilmoqda…',
      enabled: false,
    },
    {
      name: 'a failed check',
      change: { status: 'error', error: 'x' },
      url: null,
      label: 'Qayta tekshirish',
      enabled: true,
    },
  ])('with $name offers $label', async ({ change, url, label, enabled }) => {
    const { updateStore } = await renderScreen(url);
    act(() => {
      updateStore.setState(change);
    });
    const button = screen.getByRole('button', { name: label });
    if (enabled) expect(button).toBeEnabled();
    else expect(button).toBeDisabled();
  });

  it('opens the installer link with the system and says nothing when that fails', async () => {
    await renderScreen(INSTALLER);
    shell.on(OPEN_URL, () => {
      throw new NativeFailure('not allowed');
    });
    await userEvent.click(screen.getByRole('button', { name: "O'rnatuvchini yuklab olish" }));
    expect(shell.callsOf(OPEN_URL).map((call) => call.args)).toEqual([{ url: INSTALLER }]);
    expect(screen.getByRole('status')).toBeEmptyDOMElement();
  });

  it('in a plain browser opens the installer link in a new tab', async () => {
    shell.remove();
    const open = vi.fn();
    vi.stubGlobal('open', open);
    await renderScreen(INSTALLER);
    await userEvent.click(screen.getByRole('button', { name: "O'rnatuvchini yuklab olish" }));
    expect(open).toHaveBeenCalledWith(INSTALLER, '_blank', 'noopener,noreferrer');
  });

  it('in a window not granted the updater shows why the check failed', async () => {
    shell.on(CHECK, () => {
      throw new NativeFailure(`Command ${CHECK} not allowed by ACL`);
    });
    await renderScreen();
    expect(screen.getByRole('status')).toHaveTextContent("Yangilanish serveriga ulanib bo'lmadi.");
  });
});
