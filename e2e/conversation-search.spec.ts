// The search inside a conversation in the built client against the stand-in: its states, the
// scope, the jumps to a hit, paging past pages without hits, and the narrow window.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { useConversationPanes, WAIT } from './support/conversation-panes';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/conversation-search/', import.meta.url));

let page: Page;
const { steer, searchPane, activeId, openOila, openSearch, searchQueries, searchState, hits } =
  useConversationPanes(screenshots, standIn, (opened) => {
    page = opened;
  });

describe('the search pane', () => {
  it('asks nothing below two units, settles once, switches the scope, and jumps to a hit', async () => {
    await steer('POST', '/threads/search-texts', { body: 'Bayram dasturxoni', count: 3 });
    await openOila();
    const input = await openSearch();

    await input.fill(' a ');
    expect(await searchState().innerText()).toBe('Kamida 2 ta belgi kiriting.');
    // Typed key by key, faster than the settling time: only the whole word is asked for.
    await input.fill('');
    await input.pressSequentially('bayr');
    await hits().first().waitFor(WAIT);
    // On a loaded machine keys may land further apart than the settling time and settle on
    // "ba" or "bay" first (the exact timing is the unit suite's), whose hits may show while the
    // whole word is still on its way; a single letter is never sent.
    await standIn.waitForRequests(
      '/chat/conversations/c-oila/messages/search',
      (request) => request.query.q === 'bayr',
    );
    const typed = await searchQueries();
    expect(typed.at(-1)).toEqual({ q: 'bayr', scope: 'all' });
    expect(typed.filter(({ q }) => !['ba', 'bay', 'bayr'].includes(q))).toEqual([]);
    // The list draws its first hit alone to measure it, then the rest.
    await expect.poll(() => hits().count(), WAIT).toBe(3);
    expect(await searchPane().locator('.conversation-search-footer').innerText()).toContain(
      '3 ta natija · 1 qism',
    );
    // The match is marked as written.
    await expect.poll(() => hits().first().locator('mark').innerText(), WAIT).toBe('Bayr');

    // A new text hides the old hits at once.
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages/search',
      delayMs: 2_000,
    });
    await input.press('a');
    expect(await hits().count()).toBe(0);
    await searchPane().getByRole('status').filter({ hasText: 'Qidirilmoqda…' }).waitFor(WAIT);
    await hits().first().waitFor(WAIT);

    await searchPane().getByRole('button', { name: 'Media bilan' }).click();
    expect(
      await searchPane().getByRole('button', { name: 'Media bilan' }).getAttribute('aria-pressed'),
    ).toBe('true');
    await searchState().filter({ hasText: 'Xabar topilmadi.' }).waitFor(WAIT);
    expect((await searchQueries()).at(-1)).toEqual({ q: 'bayra', scope: 'media' });

    await searchPane().getByRole('button', { name: 'Barchasi' }).click();
    await hits().first().waitFor(WAIT);
    const hit = hits().filter({ hasText: 'Bayram dasturxoni 2' });
    await hit.click();
    await expect.poll(() => searchPane().count(), WAIT).toBe(0);
    await page
      .locator('.message-context-banner', { hasText: 'Tanlangan xabar atrofidagi xabarlar' })
      .waitFor(WAIT);
    const target = page.locator('.message-virtuoso article.message-row', {
      hasText: 'Bayram dasturxoni 2',
    });
    await target.waitFor(WAIT);
    await expect
      .poll(() => target.evaluate((element) => element === document.activeElement), WAIT)
      .toBe(true);
  });

  it('shows the failure with "Qayta urinish", and Escape gives the focus to the trigger', async () => {
    await openOila();
    const input = await openSearch();
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages/search',
      status: 422,
      body: { message: 'Qidiruv hozir mavjud emas', code: 'UNAVAILABLE' },
    });
    await input.fill('palov');
    const alert = searchPane().getByRole('alert');
    await alert.waitFor(WAIT);
    expect(await alert.innerText()).toContain('Qidiruv hozir mavjud emas');
    await alert.getByRole('button', { name: 'Qayta urinish' }).click();
    await hits().first().waitFor(WAIT);
    await input.focus();
    await page.keyboard.press('Escape');
    await expect.poll(() => searchPane().count(), WAIT).toBe(0);
    await expect.poll(activeId, WAIT).toBe('conversation-search-trigger');
  });

  it('pages on past a first page without hits, and shows the hits of an older page @clock', async () => {
    // Two old hits, then more newer messages than one page looks through.
    await steer('POST', '/threads/search-texts', { body: 'Qishki ta’til rejasi', count: 2 });
    await steer('POST', '/threads/search-texts', { body: 'Bugun ishdan kech qaytaman', count: 30 });
    await steer('PUT', '/threads/search-scan', { messages: 20 });
    await openOila();
    const input = await openSearch();
    await input.fill('qishki');
    await searchState().filter({ hasText: "Hozirgi qismda natija yo'q." }).waitFor(WAIT);
    expect(await searchState().allInnerTexts()).toEqual([
      "Hozirgi qismda natija yo'q. Eski xabarlarni tekshiring.",
    ]);
    const footer = searchPane().locator('.conversation-search-footer');
    expect(await footer.locator('span').innerText()).toBe('0 ta natija · 1 qism');
    expect(await hits().count()).toBe(0);

    // Meanwhile the older page's button says it is searching; the first page's text stays.
    await standIn.script({
      method: 'GET',
      path: '/chat/conversations/c-oila/messages/search',
      delayMs: 1_500,
    });
    await footer.getByRole('button', { name: 'Eski xabarlarni qidirish' }).click();
    const busy = footer.getByRole('button', { name: 'Qidirilmoqda…' });
    await busy.waitFor(WAIT);
    expect(await busy.isDisabled()).toBe(true);
    expect(await searchState().allInnerTexts()).toEqual([
      "Hozirgi qismda natija yo'q. Eski xabarlarni tekshiring.",
    ]);
    expect(await searchPane().getByRole('status').count()).toBe(0);

    // The list draws its first hit alone to measure it, then the rest.
    await expect
      .poll(() => hits().allInnerTexts(), WAIT)
      .toEqual([
        expect.stringContaining('Qishki ta’til rejasi 2'),
        expect.stringContaining('Qishki ta’til rejasi 1'),
      ]);
    expect(await searchState().count()).toBe(0);
    // A list this short stays at its end, which may page on through older history too.
    expect(await footer.locator('span').innerText()).toMatch(/^2 ta natija · [0-9]+ qism$/);
    const asked = await standIn.requests('/chat/conversations/c-oila/messages/search');
    expect(
      asked.slice(0, 2).map((request) => [request.query.q, request.query.beforeSeq ?? null]),
    ).toEqual([
      ['qishki', null],
      ['qishki', expect.stringMatching(/^[0-9]+$/)],
    ]);
  });

  it('covers the timeline and hides the composer in a window of 1100 px', async () => {
    await page.setViewportSize({ width: 1100, height: 800 });
    await openOila();
    await openSearch();
    const visible = (selector: string) =>
      page.locator(selector).evaluate((element) => element.getClientRects().length > 0);
    expect(await visible('.conversation-panel .timeline-wrap')).toBe(false);
    expect(await page.locator('.conversation-panel > .composer-wrap').isVisible()).toBe(false);
    const [main, pane] = await Promise.all([
      page.locator('.conversation-main').boundingBox(),
      searchPane().boundingBox(),
    ]);
    expect(pane?.width).toBeCloseTo(main?.width ?? 0, 0);

    await page.setViewportSize({ width: 1400, height: 800 });
    await expect.poll(() => visible('.conversation-panel .timeline-wrap'), WAIT).toBe(true);
    const beside = await searchPane().boundingBox();
    expect(beside?.width).toBeGreaterThanOrEqual(330);
    expect(beside?.width).toBeLessThanOrEqual(430);
  });
});
