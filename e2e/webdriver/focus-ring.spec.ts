// The keyboard's place is seen in the real window: walking with Tab onto the chat list, the
// timeline and the composer shows a ring on each. Also keeps a light and a dark picture of the
// chat list and of the incoming call window.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import type { ElementReference } from './client';
import { type Page, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { invokeShell, useMockCaptureDevices } from './call-support';

const standIn = useStandIn();
const tavlo = useTavlo();

const TAB = '\uE004';
const CALL_WINDOW = 'person-call';
/** Enough Tab presses to cross a pane's controls on the way to the next stop. */
const MOST_STEPS = 40;

interface Ring {
  readonly where: string;
  readonly style: string;
  readonly width: number;
  readonly color: string;
  readonly focusVisible: boolean;
}

useMockCaptureDevices();

/** Presses Tab from the focused element until `selector` matches the focused one. */
async function tabTo(page: Page, selector: string): Promise<void> {
  for (let step = 0; step < MOST_STEPS; step += 1) {
    const reached = await page.session.execute(
      'return document.activeElement?.matches(arguments[0]) === true;',
      selector,
    );
    if (reached === true) return;
    const focused = (await page.session.execute(
      'return document.activeElement;',
    )) as ElementReference;
    await page.session.sendKeys(focused, TAB);
  }
  throw new Error(`Tab never reached ${selector}`);
}

async function ringOfFocused(page: Page, where: string): Promise<Ring> {
  const seen = (await page.session.execute(`
    const element = document.activeElement;
    const style = getComputedStyle(element);
    return {
      style: style.outlineStyle,
      width: parseFloat(style.outlineWidth),
      color: style.outlineColor,
      focusVisible: element.matches(':focus-visible'),
    };
  `)) as Omit<Ring, 'where'>;
  return { where, ...seen };
}

/** The primary colour as the focused element's theme gives it. */
async function primary(page: Page): Promise<string> {
  return String(
    await page.session.execute(`
      const probe = document.createElement('i');
      probe.style.color = 'rgb(var(--primary))';
      document.activeElement.append(probe);
      const colour = getComputedStyle(probe).color;
      probe.remove();
      return colour;
    `),
  );
}

async function ringAndShoot(
  page: Page,
  shell: (key: string) => Promise<unknown>,
  main: string,
  theme: string,
) {
  const rung = (await standIn().ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
  await waitUntil('the call window', async () => {
    const value = await shell('plugin:window|get_all_windows');
    return Array.isArray(value) && value.includes(CALL_WINDOW);
  });
  await waitUntil('the call window to show itself', async () => {
    const answer = await invokeShell(page, 'plugin:window|is_visible', { label: CALL_WINDOW });
    return answer.value === true;
  });
  const callHandle = (await page.session.windowHandles()).find((handle) => handle !== main);
  if (callHandle === undefined) throw new Error('the driver reaches no call window');
  await page.session.switchToWindow(callHandle);
  await page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
  await page.screenshot(`incoming-call-${theme}`);
  await page.clickButton('Rad etish');
  await waitUntil('the decline at the service', async () =>
    (await standIn().requests(`/calls/${rung.id}/decline`)).some(
      (request) => request.method === 'POST',
    ),
  );
  await page.session.switchToWindow(main);
  await waitUntil('the call window to be gone', async () => {
    const value = await shell('plugin:window|get_all_windows');
    return Array.isArray(value) && !value.includes(CALL_WINDOW);
  });
}

describe('focus ring in the real window', () => {
  it('rings the chat list, the timeline and the composer when Tab reaches them', async () => {
    const app = await tavlo.launch(standIn());
    await fetch(`${standIn().url}/__control/chats/demo`, { method: 'POST' });
    await app.signIn();
    const { page } = app;
    const [main = ''] = await page.session.windowHandles();
    const shell = async (key: string) => (await invokeShell(page, key)).value;

    await page.waitFor('.conversation-list .conversation-row-title', 'Ish jamoasi');
    const search = await page.waitFor('input[aria-label="Suhbatlarni qidirish"]');
    await page.session.click(search);
    await tabTo(page, '.conversation-list [data-virtuoso-scroller]');
    const rings = [await ringOfFocused(page, 'chat list')];
    const ringColour = await primary(page);

    await page.session.sendKeys(search, 'Gulnora');
    await page.waitForText('.conversation-list-status', '1 ta suhbat topildi.');
    await page.clickWithText('button.conversation-row', 'Gulnora Saidova');
    await page.waitFor('#conversation-heading', 'Gulnora Saidova');
    await page.waitFor('.timeline-wrap .message-row');
    const heading = await page.waitFor('#conversation-info-trigger');
    await page.session.sendKeys(heading, TAB);
    await tabTo(page, '.timeline-wrap [data-virtuoso-scroller]');
    rings.push(await ringOfFocused(page, 'timeline'));
    await tabTo(page, '.composer [contenteditable="true"]');
    rings.push(await ringOfFocused(page, 'composer'));

    expect(rings).toEqual(
      ['chat list', 'timeline', 'composer'].map((where) => ({
        where,
        style: 'solid',
        width: 2,
        color: ringColour,
        focusVisible: true,
      })),
    );

    // The pictures a person would look at, light then dark, with the whole list.
    await page.clickButton('Qidiruvni tozalash');
    await page.waitFor('.conversation-section-toggle', 'Qadalgan');
    await page.screenshot('chat-list-light');
    await ringAndShoot(page, shell, main, 'light');
    await page.session.execute(
      "localStorage.setItem('tavlo-desktop-color-mode', 'dark'); location.reload();",
    );
    await page.waitFor('.conversation-list .conversation-row-title', 'Ish jamoasi');
    await waitUntil(
      'the dark theme',
      async () =>
        (await page.session.execute(
          "return getComputedStyle(document.body).colorScheme.includes('dark') || document.documentElement.dataset.theme === 'dark';",
        )) === true,
    );
    await page.screenshot('chat-list-dark');
    await ringAndShoot(page, shell, main, 'dark');
  });
});
