// The newest message in full view in the real window: sent from a conversation opened at its
// unread messages, and after "Oxirgi xabarlar", the last row ends above the composer.
import { describe, expect, it } from 'vitest';
import { timelineControl } from '../support/timeline-control';
import { waitUntil, type Page } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const LIST = '.conversation-panel .message-virtuoso';
const COMPOSER = '.conversation-panel > .composer-wrap';
const BACK = 'button.chat-back-to-latest';

interface LastRow {
  readonly text: string;
  readonly whole: boolean;
  readonly bottom: number;
}

/**
 * The last row drawn in the list, read in one script (the list may draw its rows anew between
 * two calls): its text, and whether it lies wholly inside the list's box, with a pixel of slack
 * for the rows' fractional heights.
 */
const LAST_ROW = `
  const list = document.querySelector(arguments[0]);
  const rows = list === null ? [] : list.querySelectorAll('[data-message-id]');
  const row = rows[rows.length - 1];
  if (row === undefined) return { text: '', whole: false, bottom: 0 };
  const box = list.getBoundingClientRect();
  const rowBox = row.getBoundingClientRect();
  return {
    text: row.textContent,
    whole: rowBox.top >= box.top - 1 && rowBox.bottom <= box.bottom + 1,
    bottom: box.bottom - rowBox.bottom,
  };
`;

/**
 * Waits until the last row holds `text` and has stood still over three reads in a row, and
 * checks it is then wholly in view: rows measured after a move may push the end down again.
 */
async function expectLatestWhole(page: Page, text: string): Promise<void> {
  let last: LastRow | null = null;
  let agreed = 0;
  const settled = await waitUntil(
    `the last row "${text}" to stand still`,
    async () => {
      const row = (await page.session.execute(LAST_ROW, LIST)) as LastRow;
      const same =
        last !== null && row.text === last.text && Math.abs(row.bottom - last.bottom) < 0.5;
      agreed = same && row.text.includes(text) && row.whole ? agreed + 1 : 0;
      last = row;
      return agreed >= 3 ? row : null;
    },
    { seen: () => JSON.stringify(last) },
  );
  expect(settled.whole).toBe(true);
}

describe('the newest message in view', () => {
  it('sent at the unread divider, and after "Oxirgi xabarlar", the last row is whole', async () => {
    await timelineControl(standIn().url).seed('c-oila', 120, 20);
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitFor(`${LIST} .unread-divider`);
    await page.waitForText(BACK, '20 ta yangi xabar');

    const editor = await page.waitFor(`${COMPOSER} [contenteditable="true"]`);
    await session.click(editor);
    await session.sendKeys(editor, 'Divanda yozildi');
    await page.clickButton('Yuborish', COMPOSER);
    await expectLatestWhole(page, 'Divanda yozildi');
    await page.waitForNone(BACK);
    await page.screenshot('timeline-latest-sent');

    // Far up, then back with the pointer.
    await session.execute(
      `const list = document.querySelector(arguments[0]);
       list.scrollTop = Math.max(0, list.scrollTop - 3000);`,
      LIST,
    );
    await page.waitForText(BACK, 'Oxirgi xabarlar');
    const back = await page.waitFor(BACK);
    await session.click(back);
    await expectLatestWhole(page, 'Divanda yozildi');
    await page.screenshot('timeline-latest-back');
  });
});
