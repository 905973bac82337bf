// The admin workspace in the real window: a super administrator opens "Admin", its lazily loaded
// part and stylesheet pass the page's policy, and a report is dismissed.
import { describe, expect, it } from 'vitest';
import { setSuperAdmin } from '../stand-in/admin-control';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const NAV = 'ul[aria-label="Admin navigatsiyasi"]';

describe('admin workspace', () => {
  it('opens for a super administrator and dismisses a report @clock', async () => {
    await setSuperAdmin(standIn().url, true);
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page } = app;

    await page.clickButton('Admin', RAIL);
    await page.waitFor('.admin-overview h1', 'Boshqaruv paneli');
    // The admin stylesheet came with its part: the frame is laid out as two columns.
    await page.waitForValue(
      'the admin frame laid out by its stylesheet',
      "return getComputedStyle(document.querySelector('.admin-workspace')).display;",
      'grid',
    );
    await page.screenshot('admin-overview');

    await page.clickButton('Shikoyatlar', NAV);
    await page.waitFor('.admin-screen h1', 'Shikoyatlar');
    await page.clickWithText('.admin-row', 'SPAM');
    await page.waitFor('.admin-detail-body h2', 'Arzon Telefonlar');
    await page.clickButton('Rad etish', '.admin-detail-body');
    await page.waitFor('dialog.admin-dialog[open]');
    await page.clickButton('Qarorni tasdiqlash', 'dialog.admin-dialog');
    await page.waitForText('[data-sonner-toast] [data-title]', 'Qaror saqlandi');
    const decisions = (await standIn().requests('/moderation/reports/')).filter(
      (request) => request.method === 'POST',
    );
    expect(decisions.map((request) => [request.path, request.body])).toEqual([
      ['/moderation/reports/rp-1/decision', { action: 'DISMISS' }],
    ]);
    await page.screenshot('admin-report-dismissed');
  });
});
