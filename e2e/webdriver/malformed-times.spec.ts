// A service time that is not a time, in the real window: a message so dated is drawn in its
// conversation and a call so dated in the call history, both without a time and without the
// window's failure screen.
import { describe, expect, it } from 'vitest';
import { RENDER_FAILURE_TITLE } from '../../web/app/startup/render-failure-screen';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('malformed service times', () => {
  it('draws the message in the timeline and the call in the history, each without a time @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    const response = await fetch(`${standIn().url}/__control/malformed-times`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ conversationId: 'c-oila', body: 'Vaqti buzilgan xabar' }),
    });
    const { data } = (await response.json()) as { data: { messageId: string } };
    expect(response.ok).toBe(true);

    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');
    const row = `.message-virtuoso article[data-message-id="${data.messageId}"]`;
    // One read finds the row and its text: the list may draw its rows anew while it settles,
    // and may open with the newest message below its drawn rows, so each read scrolls to the foot.
    await page.waitForValue(
      'the message without a time in the timeline',
      `const scroller = document.querySelector('.message-virtuoso');
       if (scroller !== null) scroller.scrollTop = scroller.scrollHeight;
       const message = document.querySelector(${JSON.stringify(row)});
       return message !== null && message.textContent.includes('Vaqti buzilgan xabar');`,
      true,
    );
    await page.screenshot('malformed-time-timeline');

    await page.clickButton("Qo'ng'iroqlar", RAIL);
    await page.waitFor('.call-history-page h1', "Qo'ng'iroqlar");
    // The newest call is the one so dated: listed with its peer, and no time.
    await page.waitForValue(
      'the call without a time at the top',
      `const time = document.querySelector('.call-history-row time');
       return time === null ? null : time.textContent;`,
      '',
    );
    expect(await page.bodyText()).toContain('Dilnoza Yusupova');
    expect(await page.bodyText()).not.toContain(RENDER_FAILURE_TITLE);
    expect(await session.findAll('.desktop-shell')).toHaveLength(1);
    await page.screenshot('malformed-time-call-history');
  });
});
