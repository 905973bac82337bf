// One-to-one calls when the service's events come late, out of order or never, when requests
// fail, and the screens around the call (lobby, error, the main window's dock), in Chromium with
// two signed-in users and the stand-in's knobs.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { PersonCallOnPage } from './pages/person-call';
import {
  allowDevices,
  callDilnoza,
  control,
  PersonCallUsers,
  status,
  tonesPlayed,
  WAIT,
} from './person-call-users';
import { standInFromEnvironment } from './stand-in/control';
import type { LoggedRequest } from './stand-in/control-context';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';

const standIn = standInFromEnvironment();
const users = new PersonCallUsers(standIn);
const TIMER = /^\d{2}:\d{2}/;
const START_HOLD_MS = 15_000;
/** Longer than the client's 30 s limit on a request: the start's answer is lost to it. */
const LOST_START_HOLD_MS = 40_000;
const REQUEST_LIMIT_MS = 30_000;

beforeAll(() => users.open(), 200_000);
afterAll(() => users.close());
beforeEach(() => users.reset());
afterEach(() => users.closeContexts());

function holdEvents(events: readonly string[], userId: string): Promise<unknown> {
  return control(standIn.url, 'PUT', '/calls/events/hold', { events, userId });
}

function releaseEvents(order: 'held' | 'reversed' | 'drop'): Promise<{ sent: string[] }> {
  return control(standIn.url, 'POST', '/calls/events/release', { order });
}

function heldEvents(): Promise<string[]> {
  return control(standIn.url, 'GET', '/calls/events/held');
}

const isStart = (entry: LoggedRequest) => entry.method === 'POST' && entry.path === '/calls';

async function startsPosted(): Promise<{ idempotencyKey?: string }[]> {
  return (await standIn.requests('/calls'))
    .filter(isStart)
    .map((entry) => entry.body as { idempotencyKey?: string });
}

/** The call starts posted, once `count` have arrived: the page may still be sending one. */
async function startsArrived(count: number): Promise<{ idempotencyKey?: string }[]> {
  return (await standIn.waitForRequests('/calls', isStart, { count })).map(
    (entry) => entry.body as { idempotencyKey?: string },
  );
}

/** The calls that ring `userId` now, as the service lists them to that user. */
async function ringingCallsOf(userId: string): Promise<string[]> {
  const { tokens } = await standIn.createSession(userId);
  const response = await fetch(`${standIn.url}/api/v1/development/calls?limit=40`, {
    headers: { Accept: 'application/json', Authorization: `Bearer ${tokens.accessToken}` },
  });
  const answer = (await response.json()) as {
    data: { items: { id: string; status: string; viewer: { role: string } }[] };
  };
  return answer.data.items
    .filter((call) => call.status === 'RINGING' && call.viewer.role === 'CALLEE')
    .map((call) => call.id);
}

async function actionsLogged(action: string): Promise<LoggedRequest[]> {
  return (await standIn.requests('/calls/')).filter((entry) => entry.path.endsWith(`/${action}`));
}

async function actionsPosted(action: string): Promise<number> {
  return (await standIn.requests('/calls/')).filter((entry) => entry.path.endsWith(`/${action}`))
    .length;
}

/** Aziz calls Dilnoza, who answers; Dilnoza's side is active. */
async function answeredCall(): Promise<{ a: Page; b: Page }> {
  const a = await users.page('u-aziz');
  const b = await users.page('u-dilnoza');
  await callDilnoza(a);
  await b.getByRole('button', { name: "Qo'ng'iroqni qabul qilish" }).click(WAIT);
  await expect.poll(() => status(b).textContent(), WAIT).toMatch(TIMER);
  return { a, b };
}

describe('call events that come late, out of order or never', { timeout: 420_000 }, () => {
  it('an acceptance that comes before the start answer goes straight to connecting, with no ringback', async () => {
    const a = await users.page('u-aziz');
    // Held long enough that the peer's acceptance comes first even on a loaded machine.
    await control(standIn.url, 'PUT', '/calls/start-answer-hold', { ms: START_HOLD_MS });
    await callDilnoza(a);
    // The call exists at the service while its answer is held: the peer accepts it then.
    await expect.poll(async () => (await startsPosted()).length, WAIT).toBe(1);
    await standIn.peerCallAction('accept');
    await expect
      .poll(() => status(a).textContent(), { timeout: START_HOLD_MS + WAIT.timeout })
      .toBe('Xavfsiz ulanmoqda…');
    expect(await tonesPlayed(a)).not.toContain('ringback');
  });

  it('a caller that missed "call.accepted" catches up at the next re-read and the ringback stops', async () => {
    await holdEvents(['call.accepted'], 'u-aziz');
    const { a } = await answeredCall();
    await expect.poll(heldEvents, WAIT).toEqual(['call.accepted']);
    // The ringing came before the held acceptance, but may still be on its way to the page.
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Jiringlamoqda…');
    await releaseEvents('drop');
    // A focus of the page re-reads the call.
    await a.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect.poll(() => status(a).textContent(), WAIT).toMatch(TIMER);
    expect(await tonesPlayed(a)).toContain('ringback');
    expect((await tonesPlayed(a)).at(-1)).toBe('stop');
  });

  it('a "call.ringing" that comes after the acceptance does not bring the ringing back', async () => {
    await holdEvents(['call.ringing', 'call.accepted'], 'u-aziz');
    const { a } = await answeredCall();
    await expect.poll(heldEvents, WAIT).toEqual(['call.ringing', 'call.accepted']);
    expect((await releaseEvents('reversed')).sent).toEqual(['call.accepted', 'call.ringing']);
    await expect.poll(() => status(a).textContent(), WAIT).toMatch(TIMER);
    await expect.poll(() => actionsPosted('heartbeat'), WAIT).toBeGreaterThanOrEqual(2);
    expect(await status(a).textContent()).toMatch(TIMER);
    expect((await tonesPlayed(a)).filter((tone) => tone === 'ringback')).toHaveLength(1);
  });
});

/**
 * Aziz calls Dilnoza; the call is made at once, but its answer comes after the client gave up
 * on it: his error screen, her phone ringing.
 */
async function callWithLostStartAnswer(): Promise<Page> {
  const a = await users.page('u-aziz');
  await control(standIn.url, 'PUT', '/calls/start-answer-hold', { ms: LOST_START_HOLD_MS });
  await callDilnoza(a);
  await startsArrived(1);
  await expect
    .poll(() => status(a).textContent(), { timeout: REQUEST_LIMIT_MS + WAIT.timeout })
    .toBe("Internetga ulanib bo'lmadi");
  expect(await ringingCallsOf('u-dilnoza')).toHaveLength(1);
  return a;
}

describe('failures of an outgoing call', { timeout: 420_000 }, () => {
  it('a refused microphone places no call; a failed start shows its text; the retry keeps its key', async () => {
    const a = await users.page('u-aziz', { refuseDevices: true });
    await callDilnoza(a);
    // The failure is the status line of the error screen, shown there once.
    const failure = status(a);
    await expect.poll(() => failure.textContent(), WAIT).toBe('Mikrofon uchun ruxsat berilmagan');
    expect(await startsPosted()).toEqual([]);
    expect(await blockingViolations(a)).toEqual([]);

    await allowDevices(a);
    await standIn.script({
      method: 'POST',
      path: '/calls',
      status: 503,
      body: { message: 'Xizmat vaqtincha ishlamayapti', code: 'UNAVAILABLE' },
    });
    await a.getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(() => failure.textContent(), WAIT).toBe('Xizmat vaqtincha ishlamayapti');

    await a.getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Chaqiruv yuborildi…');
    // A 503 may come from a gateway after the service made the call: the same key gets it back.
    const keys = (await startsArrived(2)).map((start) => start.idempotencyKey);
    expect(keys).toHaveLength(2);
    expect(new Set(keys).size).toBe(1);
  });

  it('"Qayta urinish" after a lost start answer rings the callee once, under the same key', async () => {
    const a = await callWithLostStartAnswer();

    await a.getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Chaqiruv yuborildi…');
    const keys = (await startsArrived(2)).map((start) => start.idempotencyKey);
    expect(keys).toHaveLength(2);
    expect(keys[1]).toBe(keys[0]);
    expect(await ringingCallsOf('u-dilnoza')).toHaveLength(1);
    expect(await actionsPosted('cancel')).toBe(0);
  });

  it('"Yopish" after a lost start answer cancels the call the start made', async () => {
    const a = await callWithLostStartAnswer();
    const sent = watchRequests(a);

    await a.getByRole('button', { name: 'Yopish' }).click();
    // Once the page's calls requests are all answered, a second cancel would be logged.
    await expectExactlyOne(
      () => actionsLogged('cancel'),
      () => sent.answered('/calls'),
    );
    expect(await ringingCallsOf('u-dilnoza')).toHaveLength(0);
    expect(await startsPosted()).toHaveLength(1);
  });

  it('a media room that cannot be joined fails the call and cancels it at the service', async () => {
    const a = await users.page('u-aziz');
    const sent = watchRequests(a);
    await control(standIn.url, 'PUT', '/call-rooms/refusing', { on: true });
    await callDilnoza(a);
    await a.getByRole('button', { name: 'Yopish' }).waitFor(WAIT);
    await expectExactlyOne(
      () => actionsLogged('cancel'),
      () => sent.answered('/calls'),
    );
  });
});

describe('the screens around a call', { timeout: 420_000 }, () => {
  it('the lobby waits for the call button, then places the call', async () => {
    const a = await users.page('u-aziz', { prejoin: true });
    await callDilnoza(a, 'VIDEO');
    const lobby = a.getByRole('dialog', { name: "Qo'ng'iroqqa tayyorgarlik" });
    await lobby.getByText('Dilnoza Yusupova').waitFor(WAIT);
    expect(await lobby.getByRole('button', { name: /Kamera/ }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    expect(await blockingViolations(a)).toEqual([]);
    expect(await startsPosted()).toEqual([]);
    await lobby.getByRole('button', { name: /Kamera/ }).click();
    await lobby.getByRole('button', { name: "Qo'ng'iroq qilish" }).click();
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Chaqiruv yuborildi…');
    expect((await startsArrived(1)).map((start) => Object.keys(start).sort())).toEqual([
      ['calleeId', 'idempotencyKey', 'kind'],
    ]);
  });

  // The lobby opened on the body, and Enter on "Qo'ng'iroq qilish" or on "Bekor qilish" dropped
  // the focus to the body as the control went away.
  it('the keyboard carries a call from the lobby to its end, the focus never on the body', async () => {
    const a = await users.page('u-aziz', { prejoin: true });
    const focused = () =>
      a.evaluate(() => {
        const active = document.activeElement;
        if (active === null || active === document.body) return 'body';
        return active.getAttribute('aria-label') ?? active.textContent;
      });
    await callDilnoza(a);
    const lobby = a.getByRole('dialog', { name: "Qo'ng'iroqqa tayyorgarlik" });
    await lobby.getByText('Dilnoza Yusupova').waitFor(WAIT);
    await expect.poll(focused, WAIT).toBe("Qo'ng'iroq qilish");
    await a.keyboard.press('Enter');
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Chaqiruv yuborildi…');
    await expect.poll(focused, WAIT).toBe('Bekor qilish');
    await a.keyboard.press('Enter');
    // Read in the first frame without the button: the ended screen closes itself soon after.
    const afterEnd = await a.waitForFunction(
      () => {
        const buttons = [...document.querySelectorAll('button')];
        if (buttons.some((button) => button.getAttribute('aria-label') === 'Bekor qilish')) {
          return false;
        }
        const active = document.activeElement;
        if (active === null || active === document.body) return 'body';
        return active.getAttribute('aria-label') ?? '';
      },
      null,
      WAIT,
    );
    expect(await afterEnd.jsonValue()).toBe("Tavlo qo'ng'irog'i");
    await expect.poll(() => actionsPosted('cancel'), WAIT).toBe(1);
  });

  it.each([
    ['opening', { windowOpen: false, opening: true, error: null }, "Qo'ng'iroq oynasi ochilmoqda"],
    ['open elsewhere', { windowOpen: true, opening: false, error: null }, "Oynaga o'tish"],
    [
      'failed',
      { windowOpen: false, opening: false, error: "Qo'ng'iroq oynasini ochib bo'lmadi" },
      'Yopish',
    ],
    [
      'ended, its lost window still up',
      { windowOpen: true, opening: false, error: "Qo'ng'iroq yakunlandi" },
      'Yopish',
    ],
  ] as const)(
    'the call dock while %s has no serious accessibility issue',
    async (_, state, text) => {
      const a = await users.page('u-aziz');
      await a.evaluate((shown) => {
        (window.tavloPersonCall as PersonCallOnPage).showDock(shown);
      }, state);
      await a.locator('.person-call-window-dock').getByText(text).waitFor(WAIT);
      expect(await blockingViolations(a)).toEqual([]);
    },
  );
});
