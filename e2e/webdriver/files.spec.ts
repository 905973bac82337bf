// The files page and the command palette in the real window: the tiles of "Oila", and Ctrl+K
// finding a conversation.
import { describe, it } from 'vitest';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

// WebDriver's key codes: Control, and the release of every held modifier.
const CONTROL = '\uE009';
const RELEASE = '\uE000';

describe('files page and palette', () => {
  it('shows the files of "Oila", and Ctrl+K finds a conversation @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    const { session } = page;

    await page.clickWithText('button.conversation-row', 'Oila');
    await page.clickButton('Fayllar', RAIL);
    await page.waitFor('.files-page h1', 'Suhbat fayllari');
    await page.waitFor('.media-library .media-tile');
    await page.waitForText('.files-refresh-status', '24 ta fayl');
    // The count sits outside the grid, which draws the rest of the tiles once it has measured one.
    await page.waitForValue(
      'the 24 tiles drawn',
      "return document.querySelectorAll('.media-library .media-tile').length;",
      24,
    );
    await page.screenshot('files');

    // Ctrl+K in a text field: the window's handler takes it wherever focus is.
    await page.clickButton('Chat', RAIL);
    const search = await page.waitFor('input[aria-label="Suhbatlarni qidirish"]');
    // Focused from the page: the rail's "Chat" tooltip, under the pointer that just clicked it,
    // may cover the field, and the left page may too for a moment on its way out.
    await waitUntil('the search field to take focus', async () => {
      await session.execute('arguments[0].focus();', search);
      return session.execute('return document.activeElement === arguments[0];', search);
    });
    await session.sendKeys(search, `${CONTROL}k${RELEASE}`);
    const input = await page.waitFor('dialog.command-dialog[open] input');
    await session.sendKeys(input, 'Dilnoza');
    // An item reads its title and its kind.
    await page.clickWithText('dialog.command-dialog [cmdk-item]', 'Dilnoza Yusupova');
    await page.waitForNone('dialog.command-dialog[open]');
    await page.waitFor(`${RAIL} [aria-current="page"]`, 'Chat');
    await page.clickWithText('button.conversation-row[aria-current="page"]', 'Dilnoza Yusupova');
  });
});
