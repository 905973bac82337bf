// The one-to-one call window of the built client in Chromium, under the fake desktop shell: in the
// middle of a call its page is loaded anew, as the shell loads it after its engine process ended
// (the page's session storage stays), and the window goes on in the same call with the microphone
// and camera as the user left them.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { DILNOZA, control, status } from './person-call-users';
import { standInFromEnvironment } from './stand-in/control';
import type { LoggedRequest } from './stand-in/control-context';
import { FAKE_MEDIA_DEVICES, launchBrowser } from './support/browser';
import { builtClientContext } from './support/built-client';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { installFakeShell } from './support/fake-shell';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
// The whole client loads in the call window: room for a loaded two-core machine.
const LOAD = { timeout: 90_000 };
const WAIT = { timeout: 30_000 };
const TIMER = /^\d{2}:\d{2}/;

let browser: Browser;
let context: BrowserContext | null = null;

beforeAll(async () => {
  browser = await launchBrowser(FAKE_MEDIA_DEVICES);
}, 120_000);
afterAll(() => browser.close());
afterEach(async () => {
  await context?.close();
  context = null;
});

/** Aziz's call window, opened by the main window to call Dilnoza by video. */
async function callWindow(): Promise<Page> {
  await standIn.reset();
  context = await builtClientContext(browser, standIn.url, {
    permissions: ['microphone', 'camera'],
  });
  const { tokens } = await standIn.createSession('u-aziz');
  await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
  const page = await context.newPage();
  const query = new URLSearchParams({
    callWindow: 'person',
    calleeId: DILNOZA.id,
    kind: 'VIDEO',
    peer: JSON.stringify(DILNOZA),
  });
  await page.goto(`${appUrl}/?${query.toString()}`);
  return page;
}

const isStart = (entry: LoggedRequest) => entry.method === 'POST' && entry.path === '/calls';

function microphone(page: Page) {
  return page.getByRole('button', { name: /Mikrofonni (o'chirish|yoqish)/ });
}

function camera(page: Page) {
  return page.getByRole('button', { name: /Kamerani (o'chirish|yoqish)/ });
}

/** The names of the microphone and camera buttons: each says what a press would do. */
async function devices(page: Page): Promise<string[]> {
  return [
    (await microphone(page).getAttribute('aria-label')) ?? '',
    (await camera(page).getAttribute('aria-label')) ?? '',
  ];
}

/**
 * Dilnoza comes into the room, told again until the window shows the call running: the window's
 * page may join the room only after the first telling.
 */
async function peerJoins(page: Page, callId: string): Promise<void> {
  await expect
    .poll(
      async () => {
        await control(standIn.url, 'POST', '/call-rooms/script', {
          callId,
          script: { type: 'peer-joined', identity: DILNOZA.id, name: DILNOZA.displayName },
        });
        return status(page).textContent();
      },
      { ...LOAD, interval: 1_000 },
    )
    .toMatch(TIMER);
}

describe(
  'a call window whose page comes back in the middle of a call',
  { timeout: 300_000 },
  () => {
    it('goes on in the same call with the microphone and camera as the user left them', async () => {
      const page = await callWindow();
      const sent = watchRequests(page);
      const lobby = page.getByRole('dialog', { name: "Qo'ng'iroqqa tayyorgarlik" });
      await lobby.getByRole('button', { name: "Qo'ng'iroq qilish" }).click(LOAD);
      await standIn.waitForRequests('/calls', isStart, { count: 1 });
      const { call } = (await standIn.peerCallAction('accept')) as { call: { id: string } };
      await peerJoins(page, call.id);
      expect(await devices(page)).toEqual([
        expect.stringMatching(/Mikrofonni o'chirish/),
        expect.stringMatching(/Kamerani o'chirish/),
      ]);

      await microphone(page).click(WAIT);
      await expect
        .poll(() => devices(page), WAIT)
        .toEqual([
          expect.stringMatching(/Mikrofonni yoqish/),
          expect.stringMatching(/Kamerani o'chirish/),
        ]);
      await camera(page).click(WAIT);
      await expect
        .poll(() => devices(page), WAIT)
        .toEqual([
          expect.stringMatching(/Mikrofonni yoqish/),
          expect.stringMatching(/Kamerani yoqish/),
        ]);

      await page.reload();
      await peerJoins(page, call.id);
      expect(await devices(page)).toEqual([
        expect.stringMatching(/Mikrofonni yoqish/),
        expect.stringMatching(/Kamerani yoqish/),
      ]);
      // The same call, with no second start beside it: the page came back into the running call,
      // and a start it sent on its way there has been answered.
      await expectExactlyOne(
        async () => (await standIn.requests('/calls')).filter(isStart),
        () => sent.answered('/calls'),
      );
    });
  },
);
