import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import type { UpdateState } from './update-store';

const CHECK = COMMANDS.updater.check;
const INSTALL = COMMANDS.updater.downloadAndInstall;

let shell: FakeShell;

function update(version = '0.4.0') {
  return { rid: 1, version, currentVersion: '0.3.1', date: null, body: 'Tezroq qidiruv' };
}

// Each test gets the window's flow afresh, as a newly loaded page has it.
async function renderNotice() {
  vi.resetModules();
  const [{ UpdateNotice }, flow] = await Promise.all([
    import('./update-notice'),
    import('./update-store'),
  ]);
  render(
    <StrictMode>
      <UpdateNotice />
    </StrictMode>,
  );
  return flow;
}

function checks(): number {
  return shell.callsOf(CHECK).length;
}

function setVisibility(state: DocumentVisibilityState): void {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

// Each test loads the modules afresh; the first load compiles them, which on a loaded two-core
// machine can take longer than a hook's usual time.
beforeAll(async () => {
  await import('./update-notice');
}, 120_000);

beforeEach(() => {
  shell = installFakeShell();
  shell.on(CHECK, () => null);
  shell.on(COMMANDS.updater.release, () => null);
  shell.on(COMMANDS.process.restart, () => null);
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
});

describe('UpdateNotice schedule', () => {
  it('checks 4 seconds after it starts, then every 4 hours and when the page comes back', async () => {
    vi.useFakeTimers();
    await renderNotice();

    await act(() => vi.advanceTimersByTimeAsync(3_999));
    expect(checks()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(checks()).toBe(1);

    await act(() => vi.advanceTimersByTimeAsync(14_400_000));
    expect(checks()).toBe(2);

    setVisibility('hidden');
    expect(checks()).toBe(2);
    setVisibility('visible');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(checks()).toBe(3);
  });

  it('shows nothing after an automatic check that finds nothing', async () => {
    vi.useFakeTimers();
    await renderNotice();
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(checks()).toBe(1);
    expect(screen.getByRole('status')).toBeEmptyDOMElement();
  });
});

describe('UpdateNotice card', () => {
  it('offers a found update and installs it on "Yangilash"', async () => {
    shell.on(CHECK, () => update());
    shell.on(INSTALL, () => null);
    const { checkForUpdates } = await renderNotice();
    await act(() => checkForUpdates());

    const card = screen.getByRole('region', { name: 'Tavlo 0.4.0 tayyor' });
    expect(card).toHaveClass('update-notice', 'update-available');
    expect(card).toHaveTextContent('Tezroq qidiruv');

    await userEvent.click(screen.getByRole('button', { name: 'Yangilash' }));
    expect(shell.callsOf(INSTALL)).toHaveLength(1);
  });

  it('after a manual check that finds nothing says the client is current, until closed', async () => {
    const { checkForUpdates } = await renderNotice();
    await act(() => checkForUpdates({ manual: true }));

    expect(screen.getByRole('region', { name: 'Tavlo yangilangan' })).toHaveTextContent(
      "Siz eng so'nggi xavfsiz versiyadan foydalanyapsiz.",
    );
    await userEvent.click(screen.getByRole('button', { name: 'Yopish' }));
    expect(screen.getByRole('status')).toBeEmptyDOMElement();
  });

  it.each<[string, Partial<UpdateState>, string, number | null]>([
    ['unknown size', { status: 'downloading', progress: null }, 'Yangilanish yuklanmoqda', 12],
    ['known size', { status: 'downloading', progress: 40 }, 'Yangilanish yuklanmoqda · 40%', 40],
    ['installing', { status: 'installing', progress: 100 }, "Yangilanish o'rnatilmoqda", 100],
  ])('while busy (%s) shows the bar and no way to close', async (_name, change, title, fill) => {
    const { updateStore } = await renderNotice();
    act(() => {
      updateStore.setState(change);
    });

    const card = screen.getByRole('region', { name: title });
    expect(card).toHaveTextContent('Ilovani yopmang. Jarayon tugagach Tavlo qayta ochiladi.');
    const bar = screen.getByRole('progressbar');
    expect(bar.querySelector('.update-progress-fill')).toHaveStyle({ width: `${fill}%` });
    expect(screen.queryByRole('button', { name: 'Yopish' })).toBeNull();
  });

  it.each<[string, Partial<UpdateState>, string, boolean]>([
    [
      'a failed check',
      { status: 'error', failure: 'check', error: "Yangilanish serveriga ulanib bo'lmadi." },
      'Yangilanish tekshirilmadi',
      true,
    ],
    [
      'a failed installation',
      { status: 'error', failure: 'install', error: "Yangilanishni o'rnatib bo'lmadi." },
      "Yangilanish o'rnatilmadi",
      true,
    ],
    [
      'a browser without updater',
      { status: 'error', failure: 'unsupported', error: 'Faqat ilovada' },
      'Yangilanish tekshirilmadi',
      false,
    ],
  ])('titles %s as such, with a retry where one can help', async (_name, change, title, retry) => {
    const { updateStore } = await renderNotice();
    act(() => {
      updateStore.setState(change);
    });

    const card = screen.getByRole('region', { name: title });
    expect(card).toHaveClass('update-error');
    expect(card).toHaveTextContent(change.error ?? '');
    expect(screen.queryByRole('button', { name: 'Qayta urinish' }) !== null).toBe(retry);
  });

  it('retries a failed check by hand', async () => {
    const { updateStore } = await renderNotice();
    act(() => {
      updateStore.setState({ status: 'error', failure: 'check', error: 'x' });
    });
    shell.on(CHECK, () => update('0.4.1'));

    await userEvent.click(screen.getByRole('button', { name: 'Qayta urinish' }));

    expect(await screen.findByRole('region', { name: 'Tavlo 0.4.1 tayyor' })).toBeVisible();
  });
});
