// The window always stays the application, in the real program on a private desktop of its own
// where a recording application is the default for web, mail and phone links. A click on a phone
// number (appointment card, food order card, console inspector) or on a plain web link goes to
// that application once, and the window keeps its title bar and its screen; a script's
// navigation to a foreign page, to a phone number or to an unknown scheme, and window.open, reach
// nothing and change nothing.
import { describe, expect, it } from 'vitest';
import { WebDriverSession } from './client';
import { RAIL, waitUntil, type Page } from './page';
import { recordedLaunches, useRecordingDesktops, type Desktop } from './recording-desktop';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();
const recordingDesktop = useRecordingDesktops();

const SCHEMES = ['http', 'https', 'mailto', 'tel'];
const TITLE_BAR = '.title-bar .window-controls';
const APP_ORIGIN = 'tavlo://localhost';
// Set on the page once it shows the screen under test: a page loaded in its place has none.
const MARKER = '__stillTheSamePage';

/** Waits until the recorder was started `count` times in all, and returns every start. */
function launchesReach(desktop: Desktop, count: number): Promise<string[]> {
  return waitUntil(`${String(count)} start(s) of the recorder`, async () => {
    const lines = await recordedLaunches(desktop);
    return lines.length >= count ? lines : null;
  });
}

/** The window still shows the application: its title bar, `screen`, and the page marked earlier. */
async function expectAppStays(page: Page, screen: string): Promise<void> {
  await page.waitFor(TITLE_BAR);
  await page.waitFor(screen);
  expect(await page.session.execute(`return window.${MARKER} === true;`)).toBe(true);
  expect(await page.session.execute('return window.location.origin;')).toBe(APP_ORIGIN);
  expect(await page.session.url()).toMatch(/^tavlo:\/\/localhost\//);
  expect(await page.session.windowHandles()).toHaveLength(1);
}

async function markPage(page: Page): Promise<void> {
  await page.session.execute(`window.${MARKER} = true;`);
}

/** Clicks (as the user does) the first element matching `selector` inside `within`. */
async function clickFirst(page: Page, selector: string): Promise<string> {
  const element = await page.waitFor(selector);
  await page.session.execute(`arguments[0].scrollIntoView({ block: 'center' });`, element);
  const href = String(await page.session.attribute(element, 'href'));
  await page.session.click(element);
  return href;
}

/** A link of the test's own on the current screen, as a message or profile could carry. */
async function addLink(page: Page, id: string, href: string): Promise<void> {
  await page.session.execute(
    `const link = document.createElement('a');
     link.id = arguments[0];
     link.href = arguments[1];
     link.textContent = arguments[0];
     link.style.cssText = 'position:fixed;left:50%;top:50%;z-index:2147483647;padding:8px;background:#fff';
     document.body.append(link);`,
    id,
    href,
  );
}

async function removeLink(page: Page, id: string): Promise<void> {
  await page.session.execute(`document.getElementById(arguments[0])?.remove();`, id);
}

describe('the window always stays the application', () => {
  it('hands each kind of phone link to the system and keeps the screen', async () => {
    const desktop = await recordingDesktop(SCHEMES);
    const app = await tavlo.launch(standIn(), 'first', desktop.environment);
    await app.signIn();
    const { page } = app;
    const expected: string[] = [];

    // An appointment card's customer.
    await page.clickButton('Biznes', RAIL);
    await page.clickWithText('button.business-card', 'Chilonzor Barber');
    await page.waitFor('.business-main h1', 'Chilonzor Barber');
    await page.clickWithText('nav[aria-label="Biznes boshqaruvi"] button', 'Qabul va navbat');
    const appointments = 'section.appointments-console article.appointment-card';
    await page.waitFor(appointments);
    await markPage(page);
    expected.push(`1 ${await clickFirst(page, `${appointments} a.appointment-phone`)}`);
    expect(await launchesReach(desktop, expected.length)).toEqual(expected);
    await expectAppStays(page, appointments);

    // A food order card's customer.
    await page.clickButton('Barcha bizneslar');
    await page.waitFor('.business-picker-page h1', 'Biznes');
    await page.clickWithText('button.business-card', 'Lavash Markaz');
    await page.waitFor('.business-main h1', 'Lavash Markaz');
    await page.clickWithText('nav[aria-label="Biznes boshqaruvi"] button', 'Restoran');
    const orders = 'article.food-order-card';
    await page.waitFor(orders);
    expected.push(`1 ${await clickFirst(page, `${orders} a[href^="tel:"]`)}`);
    expect(await launchesReach(desktop, expected.length)).toEqual(expected);
    await expectAppStays(page, orders);

    // A console inspector's contact.
    await page.clickButton('Barcha bizneslar');
    await page.waitFor('.business-picker-page h1', 'Biznes');
    await page.clickWithText('.business-picker-section button', 'Yetkazish markazi');
    await page.clickWithText('.delivery-order-card', 'DL-4822');
    const inspector = 'aside[aria-label="Buyurtma tafsilotlari"]';
    await page.waitFor(`${inspector} a[href^="tel:"]`);
    expected.push(`1 ${await clickFirst(page, `${inspector} a[href^="tel:"]`)}`);
    expect(await launchesReach(desktop, expected.length)).toEqual(expected);
    await expectAppStays(page, inspector);
    for (const line of expected) expect(line).toMatch(/^1 tel:\+?\d+$/);
    await page.screenshot('navigation-phone-links');
  });

  it('sends a plain link to the system and lets no script take the window anywhere', async () => {
    const desktop = await recordingDesktop(SCHEMES);
    const app = await tavlo.launch(standIn(), 'first', desktop.environment);
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };
    const screen = '.desktop-shell';
    await page.waitFor(screen);
    await markPage(page);
    const expected: string[] = [];
    // A user's click on a mail link after each attempt: the engine decides the window's
    // navigations in order, so once it reached the recorder the attempt before it was decided.
    let beacons = 0;
    const beacon = async (): Promise<void> => {
      beacons += 1;
      const id = `beacon-${String(beacons)}`;
      const href = `mailto:yordam${String(beacons)}@tavlo.uz`;
      await addLink(page, id, href);
      const link = WebDriverSession.element(
        await session.execute(`return document.getElementById(arguments[0]);`, id),
      );
      if (link === null) throw new Error(`no ${id}`);
      await session.click(link);
      expected.push(`1 ${href}`);
      expect(await launchesReach(desktop, expected.length)).toEqual(expected);
      await removeLink(page, id);
      await expectAppStays(page, screen);
    };

    // A plain link (no target, no modifier) to a foreign page.
    const foreign = `${standIn().apiBaseUrl}/begona-sahifa`;
    await addLink(page, 'plain', `${foreign}?havola=1`);
    await clickFirst(page, '#plain');
    expected.push(`1 ${foreign}?havola=1`);
    expect(await launchesReach(desktop, expected.length)).toEqual(expected);
    await removeLink(page, 'plain');
    await expectAppStays(page, screen);

    // location.href to a foreign page: neither asked for nor shown.
    await session.execute(`window.location.href = arguments[0];`, `${foreign}?joy=1`);
    await beacon();

    // Neither a phone number nor an unknown scheme by script, nor a new window.
    await session.execute(`window.location.href = 'tel:+998901234567';`);
    await beacon();
    await session.execute(`window.location.assign('x-tavlo-unknown:thing');`);
    await beacon();
    await session.execute(`window.open(arguments[0], '_blank');`, `${foreign}?oyna=1`);
    await session.execute(`window.open('tel:+998901234568');`);
    await beacon();

    // Nothing but the user's clicks reached the system, and the foreign page was never asked for.
    expect(await recordedLaunches(desktop)).toEqual(expected);
    expect(await standIn().requests('/begona-sahifa')).toEqual([]);
    await expectAppStays(page, screen);
    await page.screenshot('navigation-stays');
  });
});
