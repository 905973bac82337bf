// The call history in the real window: the seeded week with Dilnoza, the missed filter, and a
// row's button opening its conversation on the chat page.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { invokeShell } from './call-support';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('call history page', () => {
  it('lists the calls, filters the missed ones and opens a conversation @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;

    await page.clickButton("Qo'ng'iroqlar", RAIL);
    await page.waitFor('.call-history-page h1', "Qo'ng'iroqlar");
    await page.waitFor('.call-history-row');
    expect(await page.bodyText()).toContain('Dilnoza Yusupova');
    // The newest call in the program's own time zone, which this process has too (even when the
    // call was on the day before).
    const newest = (await page.session.execute(
      `const time = document.querySelector('.call-history-row time');
       return [time.getAttribute('datetime'), time.textContent];`,
    )) as [string, string];
    const at = new Date(newest[0]);
    const pad = (value: number) => String(value).padStart(2, '0');
    expect(newest[1]).toMatch(
      new RegExp(
        `^${pad(at.getDate())} [A-Z][a-z]{2}, ${pad(at.getHours())}:${pad(at.getMinutes())}$`,
      ),
    );
    await page.screenshot('call-history');

    await page.clickButton("O'tkazib yuborilgan");
    await page.waitForValue(
      'the missed rows',
      "return document.querySelectorAll('.call-history-row').length",
      2,
    );

    await page.clickButton('Dilnoza Yusupova bilan suhbatni ochish');
    await page.waitFor(`${RAIL} [aria-current="page"]`, 'Chat');
    await standIn().waitForRequests('/calls', (request) => request.path === '/calls');
  });

  it('is read again when the call window reports that its call ended', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;
    await page.clickButton("Qo'ng'iroqlar", RAIL);
    await page.waitFor('.call-history-row');
    const rowCount = "return document.querySelectorAll('.call-history-row').length";
    const seeded = Number(await page.session.execute(rowCount));
    const shell = (key: string, args: Record<string, unknown> = {}) => invokeShell(page, key, args);

    const rung = (await standIn().ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
    await waitUntil('the call window to show itself', async () => {
      const { value } = await shell('plugin:window|is_visible', { label: 'person-call' });
      return value === true;
    });
    // Closing the ringing call window declines the call in its own page, which then reports the
    // end to this window: the history here shows the declined call without a reconnection.
    expect((await shell('plugin:window|close', { label: 'person-call' })).error).toBeUndefined();
    await standIn().waitForRequests(
      `/calls/${rung.id}/decline`,
      (request) => request.method === 'POST',
    );
    await page.waitForValue('the declined call in the history', rowCount, seeded + 1);
    expect(await page.bodyText()).toContain("Qo'ng'iroqni rad etdingiz");
  });
});
