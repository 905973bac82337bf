// The one-to-one call's long waits in Chromium, on the page's own clock: a call nobody answers
// gives up after a minute, and a call whose other party stays out of the room fails after half
// a minute.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { callDilnoza, control, PersonCallUsers, status, WAIT } from './person-call-users';
import { standInFromEnvironment } from './stand-in/control';

const standIn = standInFromEnvironment();
const users = new PersonCallUsers(standIn);
const GIVE_UP_MS = 60_000;
const PEER_ABSENT_MS = 30_000;

beforeAll(() => users.open(), 200_000);
afterAll(() => users.close());
beforeEach(() => users.reset());
afterEach(() => users.closeContexts());

async function actionsPosted(action: string): Promise<number> {
  return (await standIn.requests('/calls/')).filter((entry) => entry.path.endsWith(`/${action}`))
    .length;
}

// The pause lies two seconds ahead: on a loaded machine the page's clock runs on between
// reading it and pausing, and a pause in the page's past is refused.
async function pauseClock(page: Page): Promise<void> {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 2_000);
}

describe('the long waits of a one-to-one call', { timeout: 420_000 }, () => {
  it('an incoming call nobody answers reads "Javob berilmadi" after a minute and sends no decline', async () => {
    const [a, b] = await Promise.all([
      users.page('u-aziz'),
      users.page('u-dilnoza', { clock: true }),
    ]);
    // Dilnoza's time stands still from before the ring, so the minute counts from it exactly.
    await pauseClock(b);
    await callDilnoza(a);
    await b.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await b.clock.runFor(GIVE_UP_MS - 5_000);
    expect(await status(b).textContent()).toBe("Kiruvchi audio qo'ng'iroq");
    await b.clock.runFor(5_000);
    await expect.poll(() => status(b).textContent(), WAIT).toBe('Javob berilmadi');
    expect(await actionsPosted('decline')).toBe(0);
  });

  it('a peer that stays out of the room for half a minute fails the call with "Suhbatdosh qayta ulanmadi"', async () => {
    const [a, b] = await Promise.all([
      users.page('u-aziz', { clock: true }),
      users.page('u-dilnoza'),
    ]);
    await callDilnoza(a);
    await b.getByRole('button', { name: "Qo'ng'iroqni qabul qilish" }).click(WAIT);
    await expect.poll(() => status(a).textContent(), WAIT).toMatch(/^\d{2}:\d{2}/);
    const [call] = await standIn.waitForRequests('/calls/', (entry) =>
      entry.path.endsWith('/accept'),
    );
    const callId = call?.path.split('/')[2] ?? '';
    // Aziz's time stands still from before she leaves, so the half minute counts from it exactly.
    await pauseClock(a);
    // The room tells Aziz that Dilnoza left (her page and her call stay).
    await control(standIn.url, 'POST', '/call-rooms/script', {
      callId,
      script: { type: 'peer-left', identity: 'u-dilnoza' },
      except: 'u-dilnoza',
    });
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Aloqa tiklanmoqda…');
    await a.clock.runFor(PEER_ABSENT_MS - 5_000);
    expect(await status(a).textContent()).toBe('Aloqa tiklanmoqda…');
    await a.clock.runFor(5_000);
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Suhbatdosh qayta ulanmadi');
    await expect.poll(() => actionsPosted('hangup'), WAIT).toBe(1);
  });
});
