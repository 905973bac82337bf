// A file tile handed to the desktop in the real program, on a private desktop of its own: a
// recording application is the default for http and https links (mimeapps.list), and the
// system's own applications are out of sight. A pressed tile starts it once with exactly the
// tile's link; a tile whose link is not a web one starts nothing; with no handler at all the
// failure toast shows.
import { describe, expect, it } from 'vitest';
import type { StandInControl } from '../stand-in/control';
import { WebDriverSession } from './client';
import { RAIL, waitUntil, type Page } from './page';
import { recordedLaunches, useRecordingDesktops } from './recording-desktop';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();
const privateDesktop = useRecordingDesktops();

const CONVERSATION_ID = 'c-oila';
const OPEN_FAILED = "Faylni ochib bo'lmadi. Qayta urinib ko'ring.";
// A link a tile may carry that is no web link: the client never hands it to the system.
const NOT_A_WEB_LINK = 'ftp://files.tavlo.uz/hisobot.pdf';

/** The conversation's files in the order the page shows them, as the service lists them. */
async function listedFiles(control: StandInControl): Promise<{ url: string | null }[]> {
  const { tokens } = await control.createSession();
  const response = await fetch(
    `${control.apiBaseUrl}/chat/conversations/${CONVERSATION_ID}/media`,
    { headers: { Authorization: `Bearer ${tokens.accessToken}` } },
  );
  const answer = (await response.json()) as {
    data: { items: { media: { url: string | null } }[] };
  };
  return answer.data.items.map((item) => item.media);
}

async function addFileLink(control: StandInControl, url: string): Promise<void> {
  const response = await fetch(`${control.url}/__control/files/link`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ conversationId: CONVERSATION_ID, url }),
  });
  if (!response.ok) throw new Error(`adding a file link: ${String(response.status)}`);
}

async function openFilesOfOila(page: Page): Promise<void> {
  await page.clickWithText('button.conversation-row', 'Oila');
  await page.clickButton('Fayllar', RAIL);
  await page.waitFor('.files-page h1', 'Suhbat fayllari');
  await page.waitFor('.media-library .media-tile');
}

async function pressTile(page: Page, index: number): Promise<void> {
  const tile = WebDriverSession.element(
    await page.session.execute(
      `return document.querySelectorAll('.media-library .media-tile')[arguments[0]] ?? null;`,
      index,
    ),
  );
  if (tile === null) throw new Error(`no tile ${String(index)}`);
  await page.session.click(tile);
}

async function waitForToast(page: Page): Promise<void> {
  await page.waitForValue(
    'the failure toast',
    `return [...document.querySelectorAll('[data-sonner-toast]')]
       .some((toast) => toast.textContent.includes(${JSON.stringify(OPEN_FAILED)}));`,
    true,
  );
}

describe('opening a file with the desktop', () => {
  it('starts the default web handler once with the tile’s link, and nothing for another link', async () => {
    const desktop = await privateDesktop(['http', 'https']);
    await addFileLink(standIn(), NOT_A_WEB_LINK);
    const files = await listedFiles(standIn());
    const webIndex = files.findIndex((file) => file.url?.startsWith('http') === true);
    const otherIndex = files.findIndex((file) => file.url === NOT_A_WEB_LINK);
    const webLink = files[webIndex]?.url;
    expect(webLink).toMatch(/^http:\/\/[^/]+\/media\//);

    const app = await tavlo.launch(standIn(), 'first', desktop.environment);
    await app.signIn();
    const { page } = app;
    await openFilesOfOila(page);

    await pressTile(page, webIndex);
    const launches = await waitUntil('the handler to start', async () => {
      const lines = await recordedLaunches(desktop);
      return lines.length > 0 ? lines : null;
    });
    expect(launches).toEqual([`1 ${String(webLink)}`]);

    // The client refuses it before the system sees it.
    await pressTile(page, otherIndex);
    await waitForToast(page);
    expect(await recordedLaunches(desktop)).toEqual([`1 ${String(webLink)}`]);
    await page.screenshot('opener-refused');
  });

  it('shows the failure toast when no application opens web links', async () => {
    const desktop = await privateDesktop([]);
    const app = await tavlo.launch(standIn(), 'first', desktop.environment);
    await app.signIn();
    const { page } = app;
    await openFilesOfOila(page);
    const files = await listedFiles(standIn());
    await pressTile(
      page,
      files.findIndex((file) => file.url?.startsWith('http') === true),
    );
    await waitForToast(page);
    expect(await recordedLaunches(desktop)).toEqual([]);
    expect(app.alive()).toBe(true);
  });
});
