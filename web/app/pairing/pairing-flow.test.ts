import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../service/api-error';
import {
  BootstrapSchema,
  SessionTokensSchema,
  type PairingPollResult,
  type PairingTicket,
} from '../../service/types';
import {
  bootstrapJson,
  sessionTokensJson,
  viewerJson,
} from '../../service/types/fixtures.test-support';
import { ViewerSchema } from '../../service/types/users';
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
} from '../../service/fake-service.test-support';
import {
  LEFTOVER_LOGOUT_TIMEOUT_MS,
  PAIRING_EXPIRY_GRACE_MS,
  PAIRING_POLL_INTERVAL_MS,
  retireLeftoverSession,
  runPairingAttempt,
  waitUnlessAborted,
  type PairingServices,
  type PairingState,
} from './pairing-flow';

const START = Date.parse('2025-03-01T10:00:00Z');
const LIFETIME_MS = 2 * 60_000;
const IMAGE = 'data:image/png;base64,AAAA';
const BOOTSTRAP = BootstrapSchema.parse(bootstrapJson());
const TOKENS = SessionTokensSchema.parse(sessionTokensJson());
const APPROVED: PairingPollResult = {
  status: 'approved',
  tokens: TOKENS,
  user: ViewerSchema.parse(viewerJson()),
};
const PENDING: PairingPollResult = { status: 'pending' };

function ticket(expiresAt = new Date(START + LIFETIME_MS).toISOString()): PairingTicket {
  return {
    id: 'pairing-1',
    qrCode: 'tavlo://desktop-pair/pairing-1',
    pollToken: 'poll-1',
    verificationCode: '042917',
    expiresAt,
  };
}

interface Harness {
  readonly services: PairingServices;
  readonly poll: ReturnType<typeof vi.fn<PairingServices['poll']>>;
  /** Every call in order, by name. */
  readonly log: string[];
}

/** Services that answer at once; `skewMs` is how far this machine's wall clock runs ahead. */
function harness(overrides: Partial<PairingServices> = {}, skewMs = 0): Harness {
  const log: string[] = [];
  const poll = vi.fn<PairingServices['poll']>(() => {
    log.push('poll');
    return Promise.resolve(PENDING);
  });
  const services: PairingServices = {
    retireLeftoverSession: () => {
      log.push('retire');
      return Promise.resolve();
    },
    createTicket: () => {
      log.push('ticket');
      return Promise.resolve(ticket());
    },
    drawQrCode: (payload) => {
      log.push(`draw ${payload}`);
      return Promise.resolve(IMAGE);
    },
    poll,
    storeSession: (tokens) => {
      log.push(`store ${tokens.accessToken}`);
      return Promise.resolve();
    },
    fetchBootstrap: () => {
      log.push('bootstrap');
      return Promise.resolve(BOOTSTRAP);
    },
    signIn: (bootstrap) => {
      log.push(`sign in ${bootstrap.viewer.id}`);
    },
    wait: waitUnlessAborted,
    clock: { wallNow: () => Date.now() + skewMs, elapsedNow: () => Date.now() },
    ...overrides,
  };
  return { services, poll, log };
}

function start(services: PairingServices) {
  const states: PairingState[] = [];
  const controller = new AbortController();
  const done = runPairingAttempt(services, controller.signal, (state) => states.push(state));
  return { states, controller, done, phases: () => states.map((state) => state.phase) };
}

beforeEach(() => {
  vi.useFakeTimers({ now: START });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('a pairing attempt', () => {
  it('requests the ticket while a leftover session is retired, then draws its payload and polls at once', async () => {
    const { services, log } = harness();
    const run = start(services);
    await vi.advanceTimersByTimeAsync(0);

    expect(log).toEqual(['ticket', 'retire', 'draw tavlo://desktop-pair/pairing-1', 'poll']);
    expect(run.states).toEqual([{ phase: 'ready', ticket: ticket(), qrCodeImage: IMAGE }]);
    run.controller.abort();
  });

  it.each([
    ['answered', 'ready', () => Promise.resolve(ticket())],
    ['refused', 'error', () => Promise.reject(new ApiError('Xizmat band', 503))],
  ] as const)(
    'shows and polls nothing until the retirement has ended, with the ticket %s meanwhile',
    async (_outcome, phase, createTicket) => {
      let endRetirement = () => {};
      const { services, log } = harness({
        retireLeftoverSession: () => new Promise<void>((done) => (endRetirement = done)),
        createTicket: () => {
          log.push('ticket');
          return createTicket();
        },
      });
      const run = start(services);
      await vi.advanceTimersByTimeAsync(4_000);

      expect(log).toEqual(['ticket']);
      expect(run.states).toEqual([]);

      endRetirement();
      await vi.advanceTimersByTimeAsync(0);
      expect(run.states).toHaveLength(1);
      expect(run.states[0]?.phase).toBe(phase);
      run.controller.abort();
    },
  );

  it('polls one request at a time, 2,500 ms after each answer, however slow the answer', async () => {
    const { services, poll } = harness();
    // The second poll takes 10 s to answer.
    poll.mockImplementationOnce(() => Promise.resolve(PENDING));
    poll.mockImplementationOnce(
      () =>
        new Promise((answer) => {
          setTimeout(() => {
            answer(PENDING);
          }, 10_000);
        }),
    );
    const run = start(services);
    await vi.advanceTimersByTimeAsync(0);
    expect(poll).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(PAIRING_POLL_INTERVAL_MS - 1);
    expect(poll).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(poll).toHaveBeenCalledTimes(2);

    await vi.advanceTimersByTimeAsync(10_000 - 1);
    expect(poll).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1 + PAIRING_POLL_INTERVAL_MS - 1);
    expect(poll).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(poll).toHaveBeenCalledTimes(3);
    expect(poll.mock.calls.every(([sent]) => sent.id === 'pairing-1')).toBe(true);
    run.controller.abort();
  });

  it('stops at the service\'s "expired" without another poll', async () => {
    const { services, poll } = harness();
    poll.mockResolvedValueOnce(PENDING).mockResolvedValueOnce({ status: 'expired' });
    const run = start(services);
    await vi.advanceTimersByTimeAsync(10 * PAIRING_POLL_INTERVAL_MS);
    await run.done;

    expect(run.phases()).toEqual(['ready', 'expired']);
    expect(poll).toHaveBeenCalledTimes(2);
  });

  it('on approval stores the tokens, fetches the bootstrap and then signs in', async () => {
    const { services, poll, log } = harness();
    poll.mockImplementationOnce(() => {
      log.push('poll');
      return Promise.resolve(APPROVED);
    });
    const run = start(services);
    await run.done;

    expect(run.phases()).toEqual(['ready', 'connecting']);
    expect(log.slice(-4)).toEqual(['poll', 'store a', 'bootstrap', 'sign in u1']);
  });

  const failing = (message: string) => () => Promise.reject(new ApiError(message, 503));
  const approvedAtOnce = { poll: () => Promise.resolve(APPROVED) };
  it.each<[string, Partial<PairingServices>, PairingState['phase'][], string]>([
    [
      'the ticket request',
      { createTicket: failing("Internetga ulanib bo'lmadi") },
      ['error'],
      "Internetga ulanib bo'lmadi",
    ],
    [
      'drawing the code',
      { drawQrCode: () => Promise.reject(new Error('')) },
      ['error'],
      'Kutilmagan xatolik yuz berdi',
    ],
    [
      'a poll',
      { poll: failing('Xizmat vaqtincha ishlamayapti') },
      ['ready', 'error'],
      'Xizmat vaqtincha ishlamayapti',
    ],
    [
      'storing the tokens',
      { ...approvedAtOnce, storeSession: failing('session payload is too large') },
      ['ready', 'connecting', 'error'],
      'session payload is too large',
    ],
    [
      'the bootstrap',
      { ...approvedAtOnce, fetchBootstrap: failing('Server javobi ilova bilan mos emas') },
      ['ready', 'connecting', 'error'],
      'Server javobi ilova bilan mos emas',
    ],
  ])('a failure of %s ends in the error state with its text', async (_, override, phases, text) => {
    const { services, log } = harness(override);
    const run = start(services);
    await run.done;

    expect(run.phases()).toEqual(phases);
    expect(run.states.at(-1)).toEqual({ phase: 'error', error: text });
    expect(log.some((entry) => entry.startsWith('sign in'))).toBe(false);
  });
});

describe('cancelling an attempt', () => {
  it('ignores an answer that arrives after the cancel and sends nothing more', async () => {
    let answer: (result: PairingPollResult) => void = () => undefined;
    const { services, poll, log } = harness();
    poll.mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
    );
    const run = start(services);
    await vi.advanceTimersByTimeAsync(0);
    run.controller.abort();
    answer(APPROVED);
    await run.done;
    await vi.advanceTimersByTimeAsync(60_000);

    expect(run.phases()).toEqual(['ready']);
    expect(log.filter((entry) => entry.startsWith('store') || entry === 'bootstrap')).toEqual([]);
    expect(poll).toHaveBeenCalledTimes(1);
  });

  it('stops waiting for the next poll at once', async () => {
    const { services, poll } = harness();
    const run = start(services);
    await vi.advanceTimersByTimeAsync(1_000);
    run.controller.abort();
    await run.done;
    await vi.advanceTimersByTimeAsync(60_000);

    expect(poll).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('reports no failure of a request the cancel aborted', async () => {
    const { services } = harness({
      createTicket: (signal) =>
        new Promise((_, reject) => {
          signal.addEventListener('abort', () => {
            reject(new ApiError("Internetga ulanib bo'lmadi", 0, 'NETWORK_UNAVAILABLE'));
          });
        }),
    });
    const run = start(services);
    await vi.advanceTimersByTimeAsync(0);
    run.controller.abort();
    await run.done;

    expect(run.states).toEqual([]);
  });
});

describe("expiry and this machine's clock", () => {
  it.each([
    ['runs ten minutes fast', 10 * 60_000],
    ['runs a day fast', 86_400_000],
    ['runs an hour slow', -3_600_000],
  ])('a machine whose clock %s still polls and pairs', async (_, skew) => {
    const { services, poll } = harness({}, skew);
    poll.mockResolvedValueOnce(PENDING).mockResolvedValueOnce(APPROVED);
    const run = start(services);
    await vi.advanceTimersByTimeAsync(PAIRING_POLL_INTERVAL_MS);
    await run.done;

    expect(run.phases()).toEqual(['ready', 'connecting']);
  });

  it("polls a ticket that looks expired on arrival, and trusts the service's answer", async () => {
    const { services, poll } = harness({
      createTicket: () => Promise.resolve(ticket(new Date(START - 1_000).toISOString())),
    });
    poll.mockResolvedValueOnce({ status: 'expired' });
    const run = start(services);
    await run.done;

    expect(poll).toHaveBeenCalledTimes(1);
    expect(run.phases()).toEqual(['ready', 'expired']);
  });

  it.each([
    ['a right clock', 0, LIFETIME_MS + PAIRING_EXPIRY_GRACE_MS],
    ['a fast clock', 10 * 60_000, PAIRING_EXPIRY_GRACE_MS],
  ])(
    "with %s, stops by itself only well after the ticket's end when the service never says so",
    async (_, skew, backstop) => {
      const { services, poll } = harness({}, skew);
      const run = start(services);
      await vi.advanceTimersByTimeAsync(backstop - PAIRING_POLL_INTERVAL_MS);
      expect(run.phases()).toEqual(['ready']);

      await vi.advanceTimersByTimeAsync(PAIRING_POLL_INTERVAL_MS);
      await run.done;
      expect(run.phases()).toEqual(['ready', 'expired']);
      const polls = poll.mock.calls.length;
      await vi.advanceTimersByTimeAsync(60_000);
      expect(poll).toHaveBeenCalledTimes(polls);
    },
  );
});

describe('retiring a leftover session', () => {
  const LEFTOVER = JSON.stringify(sessionTokensJson());
  let shell: FakeShell;
  let service: FakeService;
  let vault: string | null;

  beforeEach(() => {
    vault = LEFTOVER;
    shell = installFakeShell();
    shell.on(COMMANDS.vault.read, () => vault);
    shell.on(COMMANDS.vault.clear, () => {
      vault = null;
      return null;
    });
    service = installFakeService();
  });

  afterEach(() => {
    shell.remove();
    vi.unstubAllGlobals();
  });

  const paths = () => service.requests.map((request) => request.path);

  /** The abort signal the logout request was sent with. */
  function logoutSignal(): AbortSignal | null | undefined {
    return vi.mocked(fetch).mock.calls[0]?.[1]?.signal;
  }

  it.each<[string, FakeReply]>([
    ['ended it', envelope({ revoked: 1 })],
    ['refused its token', json(401, { code: 'ACCESS_TOKEN_EXPIRED' })],
    ['cannot be reached', 'network-down'],
  ])(
    'forgets the session after one logout, without a refresh, when the service %s',
    async (_, reply) => {
      service.answer(() => reply);
      await retireLeftoverSession(new AbortController().signal);

      expect(paths()).toEqual(['/identity/logout']);
      expect(service.requests[0]?.headers.get('Authorization')).toBe('Bearer a');
      expect(vault).toBeNull();
    },
  );

  it('gives up on a logout the service does not answer, cancels it and forgets the session', async () => {
    service.answer(() => pending());
    let settled = false;
    const retiring = retireLeftoverSession(new AbortController().signal).then(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(LEFTOVER_LOGOUT_TIMEOUT_MS - 1);
    expect(settled).toBe(false);
    expect(vault).toBe(LEFTOVER);

    await vi.advanceTimersByTimeAsync(1);
    await retiring;
    expect(logoutSignal()?.aborted).toBe(true);
    expect(vault).toBeNull();
  });

  // A logout still running when the user left the code (or asked for a new one) used to clear
  // the vault when it ended, deleting the session a later approval had stored meanwhile.
  it('is abandoned at once with its attempt, and a late answer clears no session stored since', async () => {
    let answer: (reply: FakeReply) => void = () => undefined;
    service.answer(
      () =>
        new Promise<FakeReply>((resolve) => {
          answer = resolve;
        }),
    );
    const attempt = new AbortController();
    const retiring = retireLeftoverSession(attempt.signal);
    await vi.advanceTimersByTimeAsync(0);
    expect(paths()).toEqual(['/identity/logout']);

    attempt.abort();
    await retiring;
    expect(logoutSignal()?.aborted).toBe(true);
    expect(vi.getTimerCount()).toBe(0);

    const paired = JSON.stringify({ ...sessionTokensJson(), accessToken: 'b', refreshToken: 'rb' });
    vault = paired;
    answer(envelope({ revoked: 1 }));
    await vi.advanceTimersByTimeAsync(LEFTOVER_LOGOUT_TIMEOUT_MS);
    expect(vault).toBe(paired);
    expect(shell.callsOf(COMMANDS.vault.clear)).toEqual([]);
  });

  it('sends nothing when no session is stored', async () => {
    vault = null;
    await retireLeftoverSession(new AbortController().signal);
    expect(service.requests).toEqual([]);
  });
});
