import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Toaster } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  envelope,
  installFakeService,
  json,
  type FakeReply,
  type FakeService,
} from '../../service/fake-service.test-support';
import { clearStoredSession, readStoredSession, storeSession } from '../../service/session-bridge';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema, SessionTokensSchema, type Bootstrap } from '../../service/types';
import { bootstrapJson, sessionTokensJson } from '../../service/types/fixtures.test-support';
import { startPairingEarly } from '../pairing/early-pairing';
import type { PairingServices } from '../pairing/pairing-flow';
import { FIRST_CODE_WAIT_MS } from '../pairing/early-pairing';
import { StartupGate } from './startup-gate';

vi.mock('../pairing/desktop-pairing-screen', () => ({
  DesktopPairingScreen: () => <main aria-label="pairing" />,
}));

// The signed-in desktop application, reduced to who is signed in, and whether the focus manager
// its menus create would watch narrowly by the time it first draws.
vi.mock('../desktop', async () => {
  const { useSessionStore } = await import('../../service/session-store');
  return {
    DesktopApp: () => (
      <h1
        data-narrowed={String(window.__tabsterShadowDOMAPI?.createMutationObserver !== undefined)}
      >
        {useSessionStore((state) => state.viewer?.displayName)}
      </h1>
    ),
  };
});

vi.mock('../updates/required-update-screen', () => ({
  RequiredUpdateScreen: ({
    version,
    downloadUrl,
  }: {
    version: string;
    downloadUrl: string | null;
  }) => (
    <main aria-label="required update">
      {version} {downloadUrl}
    </main>
  ),
}));

function bootstrap(updateMode: 'none' | 'recommended' | 'required' = 'none'): Bootstrap {
  const answer = bootstrapJson();
  answer.compatibility = {
    compatible: updateMode !== 'required',
    minimumVersion: '0.4.0',
    latestVersion: '0.4.2',
    updateMode,
    downloadUrl: 'https://media.tavlo.uz/desktop/Tavlo-0.4.2.exe',
  };
  return BootstrapSchema.parse(answer);
}

let service: FakeService;

beforeEach(() => {
  service = installFakeService(() => envelope(bootstrap()));
  sessionStore.setState({ status: 'starting', viewer: null, bootstrap: null });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  window.history.replaceState(null, '', '/');
});

function showGate(address = '/') {
  window.history.replaceState(null, '', address);
  return render(
    <>
      <StartupGate />
      <Toaster />
    </>,
  );
}

const pairingScreen = () => screen.queryByRole('main', { name: 'pairing' });
// The gate loads the pairing screen on first use, which a busy machine may take seconds to
// prepare; the wait moves fake timers on as it polls.
const shownPairingScreen = () =>
  vi.waitFor(
    () => {
      const shown = pairingScreen();
      if (shown === null) throw new Error('the pairing screen is not shown');
      return shown;
    },
    { timeout: 10_000 },
  );
const requiredUpdate = () => screen.queryByRole('main', { name: 'required update' });
const signedInAs = (name: string) => screen.queryByRole('heading', { level: 1, name });
// The signed-in application is a lazy chunk: it appears once its module has loaded.
const shownSignedInAs = (name: string) => screen.findByRole('heading', { level: 1, name });

/** An early pairing start whose ticket answers when `answer` is called. */
function earlyStartWaitingForTicket() {
  let answer = () => {};
  const pending = new Promise<never>(() => undefined);
  const services = {
    retireLeftoverSession: () => Promise.resolve(),
    createTicket: () =>
      new Promise((resolve) => {
        answer = () => {
          resolve({
            id: 'pairing-1',
            qrCode: 'tavlo://desktop-pair/pairing-1',
            pollToken: 'poll-1',
            verificationCode: '042917',
            expiresAt: new Date(Date.now() + 120_000).toISOString(),
          });
        };
      }),
    drawQrCode: () => Promise.resolve('data:image/png;base64,AAAA'),
    poll: () => pending,
  } as unknown as PairingServices;
  const stop = startPairingEarly(sessionStore, services);
  return {
    stop,
    answer: () => {
      answer();
    },
  };
}

describe('start-up gate', () => {
  it('shows the start-up screen while starting, and pairing once signed out', async () => {
    showGate();
    expect(screen.getByRole('status')).toHaveTextContent('Tavlo tayyorlanmoqda…');
    expect(screen.getByRole('img', { name: 'Tavlo' })).toHaveAttribute('data-animated');

    act(() => {
      sessionStore.getState().setSignedOut();
    });
    expect(await shownPairingScreen()).toBeInTheDocument();
  });

  describe('with the first code on its way', () => {
    let early: ReturnType<typeof earlyStartWaitingForTicket>;

    beforeEach(() => {
      vi.useFakeTimers();
      early = earlyStartWaitingForTicket();
      showGate();
      act(() => {
        sessionStore.getState().setSignedOut();
      });
    });

    afterEach(() => {
      early.stop();
      vi.useRealTimers();
    });

    it('keeps the start-up screen until the code is there', async () => {
      await act(() => vi.advanceTimersByTimeAsync(FIRST_CODE_WAIT_MS - 1));
      expect(pairingScreen()).not.toBeInTheDocument();
      expect(screen.getByRole('status')).toHaveTextContent('Tavlo tayyorlanmoqda…');

      await act(async () => {
        early.answer();
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(await shownPairingScreen()).toBeInTheDocument();
    });

    it('shows pairing without the code once the wait is over, and at once after a later sign-out', async () => {
      await act(() => vi.advanceTimersByTimeAsync(FIRST_CODE_WAIT_MS));
      expect(await shownPairingScreen()).toBeInTheDocument();

      act(() => {
        sessionStore.getState().setSignedIn(bootstrap());
      });
      await act(() => vi.advanceTimersByTimeAsync(0));
      act(() => {
        sessionStore.getState().setSignedOut();
      });
      expect(await shownPairingScreen()).toBeInTheDocument();
    });
  });

  it('keeps the start-up screen for the first code when the window was signed out before it drew', async () => {
    vi.useFakeTimers();
    const early = earlyStartWaitingForTicket();
    try {
      act(() => {
        sessionStore.getState().setSignedOut();
      });
      showGate();
      await act(() => vi.advanceTimersByTimeAsync(FIRST_CODE_WAIT_MS - 1));
      expect(pairingScreen()).not.toBeInTheDocument();
      expect(screen.getByRole('status')).toHaveTextContent('Tavlo tayyorlanmoqda…');

      await act(async () => {
        early.answer();
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(await shownPairingScreen()).toBeInTheDocument();
    } finally {
      early.stop();
      vi.useRealTimers();
    }
  });

  it.each([
    ['/', 'desktop'],
    ['/?callWindow=person', 'person'],
    ['/?callWindow=group', 'group'],
    ['/?callWindow=video', 'desktop'],
    ['/?callwindow=person', 'desktop'],
  ])('signed in at %s shows the %s window', async (address, kind) => {
    sessionStore.getState().setSignedIn(bootstrap());
    const { container } = showGate(address);

    if (kind === 'desktop') {
      expect(await shownSignedInAs('Aziz')).toBeInTheDocument();
    } else {
      // The signed-in window is a lazy chunk too.
      await waitFor(() => {
        expect(container.querySelector(`main[data-call-window="${kind}"]`)).toBeInTheDocument();
      });
    }
  });

  it('shows pairing, not the call, in a call window without a session', async () => {
    sessionStore.getState().setSignedOut();
    showGate('/?callWindow=person');
    expect(await shownPairingScreen()).toBeInTheDocument();
  });

  it.each(['/', '/?callWindow=person', '/?callWindow=group'])(
    'blocks %s with the required update, with its version and link',
    async (address) => {
      sessionStore.getState().setSignedIn(bootstrap('required'));
      showGate(address);
      expect(await screen.findByRole('main', { name: 'required update' })).toHaveTextContent(
        '0.4.0 https://media.tavlo.uz/desktop/Tavlo-0.4.2.exe',
      );
    },
  );

  it("narrows the focus manager's watch before the application first draws", async () => {
    sessionStore.getState().setSignedIn(bootstrap());
    showGate();
    expect(await shownSignedInAs('Aziz')).toHaveAttribute('data-narrowed', 'true');
  });

  it('replaces the running application when a later verdict requires an update', async () => {
    sessionStore.getState().setSignedIn(bootstrap('recommended'));
    showGate();
    expect(await shownSignedInAs('Aziz')).toBeInTheDocument();

    act(() => {
      sessionStore.getState().setCompatibility(bootstrap('required').compatibility);
    });
    expect(requiredUpdate()).toBeInTheDocument();
    expect(signedInAs('Aziz')).toBeNull();
  });

  it('returns to pairing after a sign-out anywhere', async () => {
    sessionStore.getState().setSignedIn(bootstrap());
    showGate();
    act(() => {
      sessionStore.getState().setSignedOut();
    });
    expect(await shownPairingScreen()).toBeInTheDocument();
  });
});

const STORED_TOKENS = SessionTokensSchema.parse(sessionTokensJson());

describe('offline screen', () => {
  beforeEach(async () => {
    await storeSession(STORED_TOKENS);
    sessionStore.getState().setOffline();
  });

  afterEach(async () => {
    await clearStoredSession();
  });

  it('says the session is kept and offers both ways out', () => {
    showGate();
    expect(screen.getByRole('heading', { name: "Tavloga ulanib bo'lmadi" })).toBeInTheDocument();
    expect(
      screen.getByText("Sessiyangiz xavfsiz saqlandi. Internet qaytgach yana urinib ko'ring."),
    ).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Boshqa akkaunt bilan kirish' })).toHaveClass(
      'offline-signout',
    );
  });

  it('stays while the service is unreachable, and signs in once a retry gets the bootstrap', async () => {
    service.answer(() => 'network-down');
    showGate();
    const retry = screen.getByRole('button', { name: 'Qayta ulanish' });

    await userEvent.click(retry);
    await userEvent.click(retry);
    await waitFor(() => {
      expect(service.requests).toHaveLength(2);
    });
    expect(sessionStore.getState().status).toBe('offline');
    expect(retry).toBeEnabled();

    service.answer(() => envelope(bootstrap()));
    await userEvent.click(retry);
    expect(await screen.findByRole('heading', { level: 1, name: 'Aziz' })).toBeInTheDocument();
    expect(service.requests.at(-1)?.path.startsWith('/desktop/bootstrap')).toBe(true);
  });

  it('forgets the session without the service, warns, and pairs with another account', async () => {
    showGate();

    await userEvent.click(screen.getByRole('button', { name: 'Boshqa akkaunt bilan kirish' }));

    expect(await screen.findByRole('main', { name: 'pairing' })).toBeInTheDocument();
    expect(
      await screen.findByText(
        'Bu qurilmadan chiqildi. Serverga ulanilganda boshqa sessiyalarni tekshiring.',
      ),
    ).toBeInTheDocument();
    await expect(readStoredSession()).resolves.toBeNull();
    expect(service.requests).toEqual([]);
  });

  it('does not sign in with a retry answer that arrives after choosing another account', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    service.answer(
      () =>
        new Promise<FakeReply>((resolve) => {
          answer = resolve;
        }),
    );
    showGate();
    await userEvent.click(screen.getByRole('button', { name: 'Qayta ulanish' }));
    await userEvent.click(screen.getByRole('button', { name: 'Boshqa akkaunt bilan kirish' }));
    await screen.findByRole('main', { name: 'pairing' });

    await act(async () => {
      answer(envelope(bootstrap()));
      await new Promise((settled) => setTimeout(settled, 0));
    });
    expect(sessionStore.getState().status).toBe('signed-out');
    expect(await shownPairingScreen()).toBeInTheDocument();
  });

  it('stays and names the failure when the stored session cannot be forgotten', async () => {
    const shell = installFakeShell();
    shell.on(COMMANDS.vault.clear, () => {
      throw new Error('The secret service is locked');
    });
    try {
      showGate();
      await userEvent.click(screen.getByRole('button', { name: 'Boshqa akkaunt bilan kirish' }));
      expect(await screen.findByText('The secret service is locked')).toBeInTheDocument();
      expect(sessionStore.getState().status).toBe('offline');
    } finally {
      shell.remove();
    }
  });

  it('a retry answered 503 leaves the screen unchanged', async () => {
    service.answer(() => json(503, { message: 'Xizmat vaqtincha ishlamayapti', code: 'DOWN' }));
    showGate();
    await userEvent.click(screen.getByRole('button', { name: 'Qayta ulanish' }));
    await waitFor(() => {
      expect(service.requests).toHaveLength(1);
    });
    expect(screen.queryByText('Xizmat vaqtincha ishlamayapti')).toBeNull();
    expect(sessionStore.getState().status).toBe('offline');
  });
});

describe('offline screen after the session ended at the service', () => {
  beforeEach(async () => {
    await storeSession(STORED_TOKENS);
    sessionStore.getState().setOffline();
  });

  afterEach(async () => {
    await clearStoredSession();
  });

  it('pairs again when the refresh of a retry is refused, instead of staying offline', async () => {
    service.answer((request) =>
      request.path === '/identity/refresh'
        ? json(401, { message: 'Token bekor qilingan', code: 'TOKEN_REVOKED' })
        : json(401, { message: 'Avtorizatsiya talab qilinadi', code: 'UNAUTHORIZED' }),
    );
    showGate();
    await userEvent.click(screen.getByRole('button', { name: 'Qayta ulanish' }));

    expect(await screen.findByRole('main', { name: 'pairing' })).toBeInTheDocument();
    await expect(readStoredSession()).resolves.toBeNull();
  });
});

describe('locked secret store screen', () => {
  let shell: FakeShell;
  let locked: boolean;
  const vault = JSON.stringify(sessionTokensJson());

  beforeEach(() => {
    locked = true;
    shell = installFakeShell();
    shell.on(COMMANDS.vault.read, () => {
      if (locked) {
        throw new Error("Couldn't access platform secure storage: Cannot prompt to unlock");
      }
      return vault;
    });
    shell.on(COMMANDS.system.version, () => '0.3.1');
    shell.on(COMMANDS.system.locale, () => 'uz-UZ');
    shell.on(COMMANDS.store.get, () => ['7d3c5a8e-2f41-4b6a-9c1d-0e8f7a6b5c4d', true]);
    sessionStore.getState().setVaultUnavailable();
  });

  afterEach(() => {
    shell.remove();
  });

  it('says the session is kept and offers only a retry', () => {
    showGate();
    expect(
      screen.getByRole('heading', { level: 1, name: "Sessiyani o'qib bo'lmadi" }),
    ).toBeVisible();
    expect(
      screen.getByText(
        "Tizimning parollar ombori qulflangan yoki javob bermayapti. Sessiyangiz saqlanib turibdi: omborni oching va qayta urinib ko'ring.",
      ),
    ).toBeVisible();
    expect(screen.getByRole('button', { name: 'Qayta urinish' })).toBeEnabled();
    expect(screen.queryByRole('button', { name: 'Boshqa akkaunt bilan kirish' })).toBeNull();
  });

  it('stays while the store is locked, and signs in once a retry can read it', async () => {
    showGate();
    const retry = screen.getByRole('button', { name: 'Qayta urinish' });
    await userEvent.click(retry);
    await waitFor(() => {
      expect(shell.callsOf(COMMANDS.vault.read)).toHaveLength(1);
    });
    expect(sessionStore.getState().status).toBe('vault-unavailable');
    expect(shell.callsOf(COMMANDS.vault.clear)).toEqual([]);
    expect(service.requests).toEqual([]);

    locked = false;
    await userEvent.click(retry);
    expect(await screen.findByRole('heading', { level: 1, name: 'Aziz' })).toBeInTheDocument();
  });
});
