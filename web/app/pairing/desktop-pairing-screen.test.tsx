import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { StrictMode } from 'react';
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
  pending,
  type FakeReply,
  type FakeService,
  type SentRequest,
} from '../../service/fake-service.test-support';
import { sessionStore } from '../../service/session-store';
import { bootstrapJson } from '../../service/types/fixtures.test-support';
import { DesktopPairingScreen } from './desktop-pairing-screen';
import { startPairingEarly } from './early-pairing';
import { drawPairingQrCode } from './pairing-qr-code';

// The test page has no canvas to draw on; the drawing itself is checked on its own.
vi.mock('./pairing-qr-code', () => ({
  PAIRING_QR_SIZE: 280,
  prepareQrDrawing: vi.fn(),
  drawPairingQrCode: vi.fn((payload: string) =>
    Promise.resolve(`data:image/png;base64,${btoa(payload)}`),
  ),
}));

const INSTALLATION_ID = '7d3c5a8e-2f41-4b6a-9c1d-0e8f7a6b5c4d';

function ticketJson(id = 'pairing-1', overrides: Record<string, unknown> = {}) {
  return {
    id,
    qrCode: `tavlo://desktop-pair/${id}`,
    pollToken: `poll-${id}`,
    verificationCode: '042917',
    expiresAt: new Date(Date.now() + 120_000).toISOString(),
    ...overrides,
  };
}

function tokensJson(name: string) {
  return {
    accessToken: `access-${name}`,
    refreshToken: `refresh-${name}`,
    expiresIn: 900,
    refreshExpiresAt: null,
  };
}

function approved(name: string): FakeReply {
  return envelope({ status: 'approved', tokens: tokensJson(name), user: bootstrapJson().viewer });
}

/** Answers by path; a route given as an array answers its entries in turn, then the last again. */
function routes(table: Record<string, FakeReply | FakeReply[]>) {
  const used = new Map<string, number>();
  return (request: SentRequest): FakeReply => {
    const path = request.path.split('?')[0] ?? '';
    const entry = table[path];
    if (entry === undefined) return json(404, { message: 'Topilmadi', code: 'NOT_FOUND' });
    if (!Array.isArray(entry)) return entry;
    const index = used.get(path) ?? 0;
    used.set(path, index + 1);
    return entry[Math.min(index, entry.length - 1)] ?? json(500, {});
  };
}

let shell: FakeShell;
let service: FakeService;
let vault: string | null;

beforeEach(() => {
  vault = null;
  shell = installFakeShell({ os: { platform: 'windows' } });
  shell.on(COMMANDS.vault.read, () => vault);
  shell.on(COMMANDS.vault.write, (args) => {
    vault = String(args.serialized);
    return null;
  });
  shell.on(COMMANDS.vault.clear, () => {
    vault = null;
    return null;
  });
  shell.on(COMMANDS.system.version, () => '0.3.1');
  shell.on(COMMANDS.system.locale, () => 'uz-UZ');
  shell.on(COMMANDS.store.get, () => [INSTALLATION_ID, true]);
  service = installFakeService();
  sessionStore.getState().setSignedOut();
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.unstubAllGlobals();
  vi.mocked(drawPairingQrCode).mockClear();
});

function paths(): string[] {
  return service.requests.map((request) => `${request.method} ${request.path.split('?')[0] ?? ''}`);
}

const renewButton = () => screen.findByRole('button', { name: 'Yangi QR kod' });

// Each ticket expires at its first poll; the second one answers the renewal.
function answerTwoTicketsThatExpire(): void {
  service.answer(
    routes({
      '/identity/desktop-pairing': [
        envelope(ticketJson('pairing-1')),
        envelope(ticketJson('pairing-2')),
      ],
      '/identity/desktop-pairing/poll': envelope({ status: 'expired' }),
    }),
  );
}

describe('desktop pairing screen', () => {
  it("shows the ticket's QR code and verification code, asking with this device's identifier", async () => {
    service.answer(
      routes({
        '/identity/desktop-pairing': envelope(ticketJson()),
        '/identity/desktop-pairing/poll': envelope({ status: 'pending' }),
      }),
    );
    render(<DesktopPairingScreen />);

    expect(screen.getByText('QR kod tayyorlanmoqda…')).toBeInTheDocument();
    const image = await screen.findByRole('img', { name: 'Tavlo Desktop kirish QR kodi' });
    expect(image).toHaveAttribute(
      'src',
      `data:image/png;base64,${btoa('tavlo://desktop-pair/pairing-1')}`,
    );
    expect(image).toHaveAttribute('width', '280');
    expect(screen.getByText('042917')).toBeInTheDocument();
    expect(screen.getByText("Telefoningizda shu kod ko'rinishini tekshiring")).toBeInTheDocument();
    expect(
      screen.getByText('Kod 2 daqiqa amal qiladi · Ruxsatni telefoningizda tasdiqlang'),
    ).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Yangi QR kod' })).toBeNull();

    const [ticketRequest] = service.requests;
    expect(service.bodyOf(ticketRequest)).toEqual({
      deviceId: `desktop_windows_${INSTALLATION_ID}`,
      platform: 'windows',
    });
    await waitFor(() => {
      expect(paths()).toContain('POST /identity/desktop-pairing/poll');
    });
    expect(service.bodyOf(service.requests.at(-1))).toEqual({
      id: 'pairing-1',
      token: 'poll-pairing-1',
    });
  });

  it('tells the user where to scan, in the brand section and the card', () => {
    service.answer(() => new Promise(() => undefined));
    render(<DesktopPairingScreen />);

    expect(screen.getByRole('region', { name: 'Tavlo Desktop' })).toBeInTheDocument();
    expect(
      screen.getByRole('heading', { level: 1, name: 'Suhbatlaringiz. Katta ekranda.' }),
    ).toBeInTheDocument();
    const steps = screen.getByRole('group', { name: 'Ulanish bosqichlari' });
    expect(steps).toHaveTextContent(
      "Telefonda Tavloni ochingKirgan qurilmalar bo'limidan QR kodni skanerlangUlanishni tasdiqlang",
    );
    expect(
      screen.getByRole('heading', { level: 2, name: 'QR kod orqali kiring' }),
    ).toBeInTheDocument();
    expect(
      screen.getByText('Sozlamalar → Maxfiylik va xavfsizlik → Kirgan qurilmalar').tagName,
    ).toBe('STRONG');
  });

  it.each([
    ['a QR payload of another scheme', { qrCode: 'https://tavlo.uz/pair/1' }],
    ['a five-digit verification code', { verificationCode: '12345' }],
  ])('refuses a ticket with %s and draws no code', async (_, broken) => {
    service.answer(routes({ '/identity/desktop-pairing': envelope(ticketJson('bad', broken)) }));
    render(<DesktopPairingScreen />);

    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Server javobi ilova bilan mos emas',
    );
    expect(screen.getByText("QR kodni yuklab bo'lmadi")).toBeInTheDocument();
    expect(await renewButton()).toBeInTheDocument();
    expect(drawPairingQrCode).not.toHaveBeenCalled();
    expect(paths()).toEqual(['POST /identity/desktop-pairing']);
  });

  it.each<[string, FakeReply, string]>([
    [
      "the service's own message",
      json(503, { message: 'Xizmat vaqtincha ishlamayapti', code: 'UNAVAILABLE' }),
      'Xizmat vaqtincha ishlamayapti',
    ],
    ['the network text', 'network-down', "Internetga ulanib bo'lmadi"],
  ])(
    'a failed ticket request shows %s, and "Yangi QR kod" starts over',
    async (_, failure, text) => {
      service.answer(
        routes({
          '/identity/desktop-pairing': [failure, envelope(ticketJson('pairing-2'))],
          '/identity/desktop-pairing/poll': envelope({ status: 'pending' }),
        }),
      );
      render(<DesktopPairingScreen />);

      expect(await screen.findByRole('alert')).toHaveTextContent(text);
      expect(screen.getByText("QR kodni yuklab bo'lmadi")).toBeInTheDocument();
      await userEvent.click(await renewButton());

      expect(
        await screen.findByRole('img', { name: 'Tavlo Desktop kirish QR kodi' }),
      ).toBeInTheDocument();
      expect(screen.queryByRole('alert')).toBeNull();
    },
  );

  it('shows an expired ticket without an alert, keeps focus on the code, and renews it', async () => {
    answerTwoTicketsThatExpire();
    render(<DesktopPairingScreen />);

    expect(await screen.findByText('QR kod muddati tugadi')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    const renew = await renewButton();
    await userEvent.click(renew);

    expect(document.activeElement).toHaveClass('auth-qr-frame');
    await waitFor(() => {
      expect(drawPairingQrCode).toHaveBeenLastCalledWith('tavlo://desktop-pair/pairing-2');
    });
  });

  it('shows the ticket asked for as the window turned to pairing, mounted twice, and asks anew only on renewal', async () => {
    answerTwoTicketsThatExpire();
    sessionStore.setState({ status: 'starting' });
    const stop = startPairingEarly(sessionStore);
    try {
      sessionStore.getState().setSignedOut();
      await waitFor(() => {
        expect(paths()).toEqual(['POST /identity/desktop-pairing']);
      });
      render(
        <StrictMode>
          <DesktopPairingScreen />
        </StrictMode>,
      );

      expect(await screen.findByText('QR kod muddati tugadi')).toBeInTheDocument();
      expect(drawPairingQrCode).toHaveBeenLastCalledWith('tavlo://desktop-pair/pairing-1');
      expect(paths().filter((path) => path === 'POST /identity/desktop-pairing')).toHaveLength(1);
      await userEvent.click(await renewButton());
      await waitFor(() => {
        expect(drawPairingQrCode).toHaveBeenLastCalledWith('tavlo://desktop-pair/pairing-2');
      });
      expect(paths().filter((path) => path === 'POST /identity/desktop-pairing')).toHaveLength(2);
    } finally {
      stop();
    }
  });

  it('on approval stores the tokens in the vault, fetches the bootstrap and signs in', async () => {
    service.answer(
      routes({
        '/identity/desktop-pairing': envelope(ticketJson()),
        '/identity/desktop-pairing/poll': approved('a'),
        '/desktop/bootstrap': envelope(bootstrapJson()),
      }),
    );
    render(<DesktopPairingScreen />);

    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-in');
    });
    expect(JSON.parse(vault ?? 'null')).toEqual(tokensJson('a'));
    expect(sessionStore.getState().viewer?.id).toBe('u1');
    const bootstrapRequest = service.requests.find((request) =>
      request.path.startsWith('/desktop/bootstrap'),
    );
    expect(bootstrapRequest?.headers.get('Authorization')).toBe('Bearer access-a');
  });

  it('logs out and forgets the session of an approval whose bootstrap failed before pairing again', async () => {
    service.answer(
      routes({
        '/identity/desktop-pairing': [
          envelope(ticketJson('pairing-1')),
          envelope(ticketJson('pairing-2')),
        ],
        '/identity/desktop-pairing/poll': [approved('a'), approved('b')],
        '/desktop/bootstrap': [
          json(503, { message: 'Xizmat vaqtincha ishlamayapti', code: 'UNAVAILABLE' }),
          envelope(bootstrapJson()),
        ],
        '/identity/logout': envelope({ revoked: 1 }),
      }),
    );
    render(<DesktopPairingScreen />);

    expect(await screen.findByRole('alert')).toHaveTextContent('Xizmat vaqtincha ishlamayapti');
    expect(screen.getByText("QR kodni yuklab bo'lmadi")).toBeInTheDocument();
    expect(JSON.parse(vault ?? 'null')).toEqual(tokensJson('a'));
    await userEvent.click(await renewButton());

    await waitFor(() => {
      expect(sessionStore.getState().status).toBe('signed-in');
    });
    // The new ticket is asked for while the leftover session is logged out.
    expect(paths().slice(3)).toEqual([
      'POST /identity/desktop-pairing',
      'POST /identity/logout',
      'POST /identity/desktop-pairing/poll',
      'GET /desktop/bootstrap',
    ]);
    const logoutRequest = service.requests[4];
    expect(logoutRequest?.headers.get('Authorization')).toBe('Bearer access-a');
    expect(shell.callsOf(COMMANDS.vault.clear)).toHaveLength(1);
    expect(JSON.parse(vault ?? 'null')).toEqual(tokensJson('b'));
  });

  it('abandons the logout of a leftover session when the screen is left, and keeps the vault', async () => {
    vault = JSON.stringify(tokensJson('a'));
    service.answer((request) =>
      request.path === '/identity/logout' ? pending() : json(500, { message: 'Kutilmagan' }),
    );
    const view = render(<DesktopPairingScreen />);
    const sent = ['POST /identity/desktop-pairing', 'POST /identity/logout'];
    await waitFor(() => {
      expect(paths()).toEqual(sent);
    });

    view.unmount();
    await waitFor(() => {
      expect(vi.mocked(fetch).mock.calls[1]?.[1]?.signal?.aborted).toBe(true);
    });
    expect(paths()).toEqual(sent);
    expect(shell.callsOf(COMMANDS.vault.clear)).toEqual([]);
    expect(vault).toBe(JSON.stringify(tokensJson('a')));
  });

  it('sends nothing more once the screen is gone', async () => {
    service.answer(
      routes({
        '/identity/desktop-pairing': envelope(ticketJson()),
        '/identity/desktop-pairing/poll': envelope({ status: 'pending' }),
      }),
    );
    const view = render(<DesktopPairingScreen />);
    await waitFor(() => {
      expect(paths()).toContain('POST /identity/desktop-pairing/poll');
    });
    vi.useFakeTimers();
    try {
      view.unmount();
      const sent = service.requests.length;
      await act(() => vi.advanceTimersByTimeAsync(30_000));
      expect(service.requests).toHaveLength(sent);
    } finally {
      vi.useRealTimers();
    }
  });
});
