import { afterEach, describe, expect, it, vi } from 'vitest';
import { createSessionStore } from '../../service/session-store';
import { BootstrapSchema, type PairingTicket } from '../../service/types';
import { bootstrapJson } from '../../service/types/fixtures.test-support';
import {
  earlyPairingPending,
  earlyPairingResult,
  earlyPairingStart,
  FIRST_CODE_WAIT_MS,
  startPairingEarly,
  subscribeEarlyPairing,
} from './early-pairing';
import {
  runPairingAttempt,
  waitUnlessAborted,
  type PairingServices,
  type PairingState,
} from './pairing-flow';
import { pairBeforeInterface } from './pair-before-interface';
import { showPairingScreen } from './pairing-view';

// The wall clock the fake services read stands still, so the ticket has its two minutes however
// long the tests take to reach it.
const WALL_NOW = Date.parse('2026-12-15T12:00:00Z');
const TICKET: PairingTicket = {
  id: 'pairing-1',
  qrCode: 'tavlo://desktop-pair/pairing-1',
  pollToken: 'poll-1',
  verificationCode: '042917',
  expiresAt: new Date(WALL_NOW + 120_000).toISOString(),
};
const IMAGE = 'data:image/png;base64,AAAA';

/** Services whose ticket request waits until `answer` is called; polls stay pending. */
function services(failure?: Error) {
  const signals: AbortSignal[] = [];
  const answers: (() => void)[] = [];
  const polled: string[] = [];
  const pollSignals: AbortSignal[] = [];
  const fake: PairingServices = {
    retireLeftoverSession: () => Promise.resolve(),
    createTicket: (signal) => {
      signals.push(signal);
      return new Promise((resolve, reject) => {
        answers.push(() => {
          if (failure) reject(failure);
          else resolve(TICKET);
        });
      });
    },
    drawQrCode: () => Promise.resolve(IMAGE),
    poll: (ticket, signal) => {
      polled.push(ticket.id);
      pollSignals.push(signal);
      return new Promise(() => undefined);
    },
    storeSession: () => Promise.resolve(),
    fetchBootstrap: () => Promise.reject(new Error('not expected')),
    signIn: () => undefined,
    wait: waitUnlessAborted,
    clock: { wallNow: () => WALL_NOW, elapsedNow: () => performance.now() },
  };
  const answer = () => {
    for (const next of answers.splice(0)) next();
  };
  return { fake, signals, polled, pollSignals, answer };
}

let stop: (() => void) | undefined;

afterEach(() => {
  stop?.();
  stop = undefined;
});

describe('a pairing started before the pairing screen', () => {
  it('asks for one ticket as the window turns signed out, and the first attempt shows and polls it', async () => {
    const store = createSessionStore();
    const { fake, signals, polled, answer } = services();
    stop = startPairingEarly(store, fake);
    await Promise.resolve();
    expect(signals).toHaveLength(0);

    store.getState().setSignedOut();
    await vi.waitFor(() => {
      expect(signals).toHaveLength(1);
    });

    const states: PairingState[] = [];
    const attempt = new AbortController();
    void runPairingAttempt(
      fake,
      attempt.signal,
      (state) => states.push(state),
      earlyPairingStart(),
    );
    answer();
    await vi.waitFor(() => {
      expect(polled).toEqual(['pairing-1']);
    });
    expect(states).toEqual([{ phase: 'ready', ticket: TICKET, qrCodeImage: IMAGE }]);
    expect(signals).toHaveLength(1);
    attempt.abort();
  });

  it('serves a screen mounted twice while signed out the same start, and a new one after leaving', async () => {
    const store = createSessionStore();
    store.getState().setSignedOut();
    const { fake, signals } = services();
    stop = startPairingEarly(store, fake);
    const first = earlyPairingStart();
    expect(first).toBeDefined();
    expect(earlyPairingStart()).toBe(first);

    await vi.waitFor(() => {
      expect(signals).toHaveLength(1);
    });
    store.getState().setOffline();
    expect(signals[0]?.aborted).toBe(true);
    expect(earlyPairingStart()).toBeUndefined();

    store.getState().setSignedOut();
    expect(earlyPairingStart()).not.toBe(first);
    await vi.waitFor(() => {
      expect(signals).toHaveLength(2);
    });
    expect(signals[1]?.aborted).toBe(false);
  });

  it("reports the early ticket request's failure in the first attempt, and nowhere else", async () => {
    const store = createSessionStore();
    const { fake, answer } = services(new Error('Xizmat vaqtincha ishlamayapti'));
    stop = startPairingEarly(store, fake);
    store.getState().setSignedOut();
    await vi.waitFor(() => {
      expect(earlyPairingStart()).toBeDefined();
    });
    const states: PairingState[] = [];
    const run = runPairingAttempt(
      fake,
      new AbortController().signal,
      (state) => states.push(state),
      earlyPairingStart(),
    );
    answer();
    await run;
    expect(states).toEqual([{ phase: 'error', error: 'Xizmat vaqtincha ishlamayapti' }]);
  });

  it.each([
    ['answered', undefined, { ticket: TICKET, qrCodeImage: IMAGE }],
    ['refused', new Error('Xizmat band'), null],
  ] as const)(
    'tells its listeners when it begins and when it is %s, and keeps the code it got',
    async (_outcome, failure, result) => {
      const store = createSessionStore();
      const { fake, answer } = services(failure);
      stop = startPairingEarly(store, fake);
      const told: boolean[] = [];
      const unsubscribe = subscribeEarlyPairing(() => told.push(earlyPairingPending()));

      store.getState().setSignedOut();
      expect(told).toEqual([true]);
      await vi.waitFor(() => {
        expect(earlyPairingStart()).toBeDefined();
      });
      answer();
      await vi.waitFor(() => {
        expect(told).toEqual([true, false]);
      });
      expect(earlyPairingResult()).toEqual(result);

      store.getState().setOffline();
      expect(told).toEqual([true, false, false]);
      expect(earlyPairingResult()).toBeNull();
      unsubscribe();
    },
  );

  it("draws the pairing screen's first frame with a code the start already has", async () => {
    const store = createSessionStore();
    const { fake, answer } = services();
    stop = startPairingEarly(store, fake);
    store.getState().setSignedOut();
    await vi.waitFor(() => {
      expect(earlyPairingStart()).toBeDefined();
    });
    answer();
    await vi.waitFor(() => {
      expect(earlyPairingPending()).toBe(false);
    });

    const container = document.createElement('div');
    const screen = showPairingScreen(container, fake);
    expect(container.querySelector('img.auth-qr-image')?.getAttribute('src')).toBe(IMAGE);
    expect(container.querySelector('.auth-pairing-code-digits')?.textContent).toBe('042917');
    expect(container.querySelector('.auth-qr-state')).toBeNull();
    screen.stop();
  });

  it('stops following the window once stopped, and cancels its start', async () => {
    const store = createSessionStore();
    const { fake, signals } = services();
    stop = startPairingEarly(store, fake);
    store.getState().setSignedOut();
    await vi.waitFor(() => {
      expect(signals).toHaveLength(1);
    });
    stop();
    expect(signals[0]?.aborted).toBe(true);
    store.getState().setOffline();
    store.getState().setSignedOut();
    await Promise.resolve();
    expect(signals).toHaveLength(1);
    expect(earlyPairingStart()).toBeUndefined();
  });
});

describe('pairing before the interface has loaded', () => {
  const codeShown = (container: HTMLElement) =>
    container.querySelector('.auth-pairing-code-digits')?.textContent;

  function placeholder(): HTMLElement {
    const container = document.createElement('div');
    container.innerHTML = '<main class="startup-screen"></main>';
    return container;
  }

  it.each([
    [
      'signed in',
      (store: ReturnType<typeof createSessionStore>) => {
        store.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
      },
    ],
    [
      'offline',
      (store: ReturnType<typeof createSessionStore>) => {
        store.getState().setOffline();
      },
    ],
  ])('draws nothing for a start-up that ends %s', async (_, end) => {
    const store = createSessionStore();
    const { fake, signals } = services();
    stop = startPairingEarly(store, fake);
    const container = placeholder();

    const paired = pairBeforeInterface(container, store, fake);
    end(store);
    await paired;

    expect(container.querySelector('.startup-screen')).not.toBeNull();
    expect(signals).toHaveLength(0);
  });

  it('keeps the start-up frame for the first code, then draws it, and stops once signed in', async () => {
    const store = createSessionStore();
    const { fake, pollSignals, answer } = services();
    stop = startPairingEarly(store, fake);
    const container = placeholder();
    let done = false;

    const paired = pairBeforeInterface(container, store, fake).then(() => {
      done = true;
    });
    store.getState().setSignedOut();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(container.querySelector('.startup-screen')).not.toBeNull();

    answer();
    await vi.waitFor(() => {
      expect(codeShown(container)).toBe('042917');
    });
    expect(container.querySelector('.startup-screen')).toBeNull();
    await vi.waitFor(() => {
      expect(pollSignals).toHaveLength(1);
    });

    store.getState().setSignedIn(BootstrapSchema.parse(bootstrapJson()));
    await paired;
    expect(done).toBe(true);
    expect(pollSignals[0]?.aborted).toBe(true);
    // The page stays until the interface draws over it.
    expect(codeShown(container)).toBe('042917');
  });

  it('draws the loading frame once the first code is late', async () => {
    vi.useFakeTimers();
    try {
      const store = createSessionStore();
      const { fake } = services();
      stop = startPairingEarly(store, fake);
      const container = placeholder();

      void pairBeforeInterface(container, store, fake);
      store.getState().setSignedOut();
      await vi.advanceTimersByTimeAsync(FIRST_CODE_WAIT_MS - 1);
      expect(container.querySelector('.startup-screen')).not.toBeNull();
      await vi.advanceTimersByTimeAsync(1);
      expect(container.querySelector('.auth-qr-state')).toHaveTextContent('QR kod tayyorlanmoqda…');
    } finally {
      vi.useRealTimers();
    }
  });
});
