// One-to-one calls between two signed-in users in Chromium, each in a browser context of its own,
// with the call controller in the page, the stand-in's calls and its scripted media room.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { callDilnoza, control, PersonCallUsers, status, WAIT } from './person-call-users';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { watchRequests } from './support/exactly-one';

const standIn = standInFromEnvironment();
const users = new PersonCallUsers(standIn);
const SILENT_MICROPHONE = 'Mikrofondan ovoz kelmayapti. Qurilma va tizim sozlamalarini tekshiring.';

beforeAll(() => users.open(), 200_000);
afterAll(() => users.close());
beforeEach(() => users.reset());
afterEach(() => users.closeContexts());

async function aCallsB(): Promise<{ a: Page; b: Page }> {
  const [a, b] = await Promise.all([users.page('u-aziz'), users.page('u-dilnoza')]);
  await callDilnoza(a);
  return { a, b };
}

describe('a one-to-one call between two users', { timeout: 420_000 }, () => {
  it('rings, is accepted with the device, and goes active on both sides', async () => {
    const { a, b } = await aCallsB();
    const overlay = b.getByRole('dialog', { name: "Tavlo qo'ng'irog'i" });
    await overlay.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await overlay.getByText('TAVLO AUDIO').waitFor(WAIT);
    await overlay.getByText('Aziz Karimov').waitFor(WAIT);
    // B's acknowledgement reaches A as ringing.
    await expect.poll(() => status(a).textContent(), WAIT).toBe('Jiringlamoqda…');
    expect(await blockingViolations(b)).toEqual([]);

    const sent = watchRequests(b);
    await overlay.getByRole('button', { name: "Qo'ng'iroqni qabul qilish" }).click();
    const accepts = async () =>
      (await standIn.requests('/calls/')).filter((r) => r.path.endsWith('/accept'));
    await expect.poll(async () => (await accepts()).length, WAIT).toBeGreaterThanOrEqual(1);
    const [accept] = await accepts();
    expect(Object.keys(accept?.body ?? {})).toEqual(['deviceId']);
    for (const page of [a, b]) {
      await expect.poll(() => status(page).textContent(), WAIT).toMatch(/^\d{2}:\d{2}/);
    }
    expect(await blockingViolations(a)).toEqual([]);
    await expect
      .poll(
        async () =>
          (await standIn.requests('/calls/')).filter((r) => r.path.endsWith('/heartbeat')).length,
        WAIT,
      )
      .toBeGreaterThanOrEqual(2);

    await a.getByRole('button', { name: 'Yakunlash' }).click();
    await expect.poll(() => status(b).textContent(), WAIT).toBe("Qo'ng'iroq yakunlandi");
    // The call ran and ended with B's requests answered: a second accept would be in.
    await sent.answered('/calls/');
    expect(await accepts()).toHaveLength(1);
  });

  it("shows the media room's remark on the call screen", async () => {
    const { a, b } = await aCallsB();
    await b.getByRole('button', { name: "Qo'ng'iroqni qabul qilish" }).click();
    for (const page of [a, b]) {
      await expect.poll(() => status(page).textContent(), WAIT).toMatch(/^\d{2}:\d{2}/);
    }
    const [accepted] = await standIn.waitForRequests('/calls/', (entry) =>
      entry.path.endsWith('/accept'),
    );
    const callId = accepted?.path.split('/')[2] ?? '';
    // Aziz's microphone sends silence: his room says so, and his screen shows it.
    await control(standIn.url, 'POST', '/call-rooms/script', {
      callId,
      script: { type: 'silence' },
      except: 'u-dilnoza',
    });
    await a
      .getByRole('dialog', { name: "Tavlo qo'ng'irog'i" })
      .getByText(SILENT_MICROPHONE)
      .waitFor(WAIT);
    expect(await b.getByText(SILENT_MICROPHONE).count()).toBe(0);
  });

  it('a decline reaches the caller as "Qo\'ng\'iroq rad etildi"', async () => {
    const { a, b } = await aCallsB();
    await b.getByRole('button', { name: 'Rad etish' }).click();
    await expect.poll(() => status(b).textContent(), WAIT).toBe("Qo'ng'iroqni rad etdingiz");
    await expect.poll(() => status(a).textContent(), WAIT).toBe("Qo'ng'iroq rad etildi");
  });

  it('the caller cancels a ringing call', async () => {
    const { a, b } = await aCallsB();
    await b.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await a.getByRole('button', { name: 'Bekor qilish' }).click();
    await expect
      .poll(
        async () => (await standIn.requests('/calls/')).some((r) => r.path.endsWith('/cancel')),
        WAIT,
      )
      .toBe(true);
    await expect.poll(() => status(b).textContent(), WAIT).toBe("Javobsiz qo'ng'iroq");
  });

  it('an answer on another device ends the ringing with "Boshqa qurilmada javob berildi"', async () => {
    const { b } = await aCallsB();
    await b.getByText("Kiruvchi audio qo'ng'iroq").waitFor(WAIT);
    await standIn.peerCallAction('accept');
    await expect.poll(() => status(b).textContent(), WAIT).toBe('Boshqa qurilmada javob berildi');
  });
});
