// The taxi console in Chromium: a trip driven on, cancelled only when confirmed, with offers and
// fare (harness: e2e/support/consoles-page.ts).
import type { Dialog } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { blockingViolations } from './support/axe';
import {
  dashboardRequests,
  enter,
  inspector,
  mapReady,
  page,
  standIn,
  toast,
  useConsolesPage,
  WAIT,
} from './support/consoles-page';

useConsolesPage();

describe('taxi console', () => {
  it('drives a trip on, cancels only when confirmed, and shows offers and fare @clock', async () => {
    await enter('Taksi dispetcher markazi');
    await mapReady();
    expect((await dashboardRequests('taxi'))[0]?.query).toEqual({ filter: 'LIVE', limit: '50' });
    const searching = page.locator('.taxi-trip-card', { hasText: 'TX-7301' });
    expect(await searching.textContent()).toContain('2 taklif faol');

    await searching.click();
    const panel = inspector('Safar tafsilotlari');
    await panel.getByText('Takliflar · 2').waitFor(WAIT);
    expect(await panel.locator('.taxi-offers').textContent()).toContain('2 daq');
    expect(await panel.locator('.taxi-offers').textContent()).toContain('ETA —');
    expect(await panel.locator('.taxi-fare-lines').innerText()).toContain('Bazaviy');
    expect(await panel.locator('.taxi-fare-lines').innerText()).toContain("Yo'q");
    expect(await panel.getByText("1 yo'lovchi").count()).toBe(1);

    // Taking the chosen driver off the queue: the choice falls to the next nearest.
    const choice = panel.getByRole('combobox', { name: 'Haydovchini tanlash' });
    const first = await choice.evaluate(
      (select: HTMLSelectElement) => select.selectedOptions[0]?.value ?? '',
    );
    expect(first).toBe('driver-rustam');
    await panel.getByRole('button', { name: 'Tanlangan haydovchini navbatdan chiqarish' }).click();
    await toast('Haydovchi navbatdan chiqarildi');
    await page.waitForFunction(
      () =>
        document.querySelector<HTMLSelectElement>('select[aria-label="Haydovchini tanlash"]')
          ?.value === 'driver-dilshod',
      null,
      WAIT,
    );

    // Cancel: a short reason keeps the button off; a dismissed confirmation sends nothing.
    const reason = panel.getByRole('textbox', { name: 'Safarni bekor qilish sababi' });
    const cancel = panel.getByRole('button', { name: 'Safarni bekor qilish' });
    await reason.fill('  ab ');
    expect(await cancel.isDisabled()).toBe(true);
    await reason.fill('Mijoz safarni bekor qildi');
    const asked: string[] = [];
    const answer = (accept: boolean) => (dialog: Dialog) => {
      asked.push(dialog.message());
      void (accept ? dialog.accept() : dialog.dismiss());
    };
    page.once('dialog', answer(false));
    await cancel.click();
    expect(await standIn.requests('/operations/taxi/trips/trip-tx-7301/cancel')).toEqual([]);
    page.once('dialog', answer(true));
    await cancel.click();
    await toast("Safar bekor qilindi va haydovchi bo'shatildi");
    expect(asked).toEqual([
      "Safarni bekor qilib, haydovchini bo'shatasizmi?",
      "Safarni bekor qilib, haydovchini bo'shatasizmi?",
    ]);
    const sent = await standIn.requests('/operations/taxi/trips/trip-tx-7301/cancel');
    expect(sent.map((request) => request.body)).toEqual([{ note: 'Mijoz safarni bekor qildi' }]);

    // Progress of an assigned trip, in the table's order.
    await page
      .getByRole('navigation', { name: 'Safar filtri' })
      .getByRole('button', { name: 'Barchasi' })
      .click();
    await page.locator('.taxi-trip-card', { hasText: 'TX-7302' }).click();
    await panel.getByText('TX-7302').waitFor(WAIT);
    await panel.getByRole('button', { name: 'Yetib keldi' }).click();
    await toast('Safar holati: Haydovchi yetib keldi');
    const progress = panel.locator('.taxi-progress-control button');
    await panel.getByRole('button', { name: 'Safarni boshlash' }).waitFor(WAIT);
    expect(await progress.allTextContents()).toEqual(['Safarni boshlash', "Yo'lovchi chiqmadi"]);
    await panel.getByRole('button', { name: 'Safarni boshlash' }).click();
    await toast('Safar holati: Safarda');
    expect(await blockingViolations(page)).toEqual([]);
    await page.getByRole('button', { name: 'Bizneslar', exact: true }).click();
    await page.getByRole('heading', { name: 'Biznes', exact: true }).waitFor(WAIT);
  });

  // A move whose answer was lost may have been made: pressed again, the service refuses it as the
  // trip has moved on, and the trip standing where the move would put it means it is done.
  it('takes a move refused after a lost answer as done when the trip stands where it would put it', async () => {
    await enter('Taksi dispetcher markazi');
    await page
      .getByRole('navigation', { name: 'Safar filtri' })
      .getByRole('button', { name: 'Barchasi' })
      .click();
    await page.locator('.taxi-trip-card', { hasText: 'TX-7302' }).click();
    const panel = inspector('Safar tafsilotlari');
    await panel.getByText('TX-7302').waitFor(WAIT);
    // The window in the background, so no poll of the trip shows the move before it is pressed
    // again.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', {
        configurable: true,
        get: () => 'hidden',
      });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const advance = '/operations/taxi/trips/*/advance';
    await standIn.script({ method: 'POST', path: advance, fail: 'answer' });
    await panel.getByRole('button', { name: 'Yetib keldi' }).click();
    await toast("Safar holatini o'zgartirib bo'lmadi");
    await panel.getByRole('button', { name: 'Yetib keldi' }).click();
    await toast('Safar holati: Haydovchi yetib keldi');
    await panel.getByRole('button', { name: 'Safarni boshlash' }).waitFor(WAIT);
    const moves = await standIn.requests('/operations/taxi/trips/trip-tx-7302/advance');
    expect(moves.map((request) => request.status)).toEqual([0, 409]);

    // Cancelled by an attempt whose answer was lost: the trip shows as cancelled.
    const reason = panel.getByRole('textbox', { name: 'Safarni bekor qilish sababi' });
    await reason.fill('Mijoz safarni bekor qildi');
    await standIn.script({
      method: 'POST',
      path: '/operations/taxi/trips/*/cancel',
      fail: 'answer',
    });
    page.on('dialog', (dialog) => void dialog.accept());
    const cancel = panel.getByRole('button', { name: 'Safarni bekor qilish' });
    await cancel.click();
    await toast("Safarni bekor qilib bo'lmadi");
    await cancel.click();
    await toast("Safar bekor qilindi va haydovchi bo'shatildi");
    await panel.getByText('Bekor qilingan').first().waitFor(WAIT);
    expect(await cancel.count()).toBe(0);
    const cancels = await standIn.requests('/operations/taxi/trips/trip-tx-7302/cancel');
    expect(cancels.map((request) => request.status)).toEqual([0, 409]);
  });
});
