// The delivery and taxi consoles in the real window: each opened from the business picker and
// left, an order inspected, and a trip cancelled through the web view's own confirmation
// dialog. The shell build has no Maps key, so the map shows its load error beside the consoles.
import { describe, expect, it } from 'vitest';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const CONFIRM_TEXT = "Safarni bekor qilib, haydovchini bo'shatasizmi?";

describe('operations consoles', () => {
  it('opens both consoles from the picker, inspects an order and cancels a trip @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.waitFor('.business-picker-page h1', 'Biznes');
    await page.clickWithText('.business-picker-section button', 'Yetkazish markazi');
    await page.waitFor('section[aria-label="Yetkazish buyurtmalari"]');
    await page.clickWithText('.delivery-order-card', 'DL-4822');
    await page.waitForText('aside[aria-label="Buyurtma tafsilotlari"] h2', 'Lavash Markazi');
    await page.screenshot('delivery-console');
    await page.clickButton('Tafsilotlarni yopish');
    await page.waitFor('aside[aria-label="Xarita belgilari"]');
    await page.clickButton('Bizneslar');
    await page.waitFor('.business-picker-page h1', 'Biznes');

    await page.clickWithText('.business-picker-section button', 'Taksi dispetcher markazi');
    await page.waitFor('section[aria-label="Taksi safarlari"]');
    await page.clickWithText('.taxi-trip-card', 'TX-7301');
    const reason = await page.waitFor('textarea[aria-label="Safarni bekor qilish sababi"]');
    await session.sendKeys(reason, 'Mijoz boshqa taksi topdi');

    // Dismissed first: nothing is sent.
    await session.click(await page.button('Safarni bekor qilish', '.taxi-cancel-control'));
    const asked = await waitUntil('the confirmation', () => session.alertText());
    expect(asked).toBe(CONFIRM_TEXT);
    await session.dismissAlert();
    expect(await standIn().requests('/operations/taxi/trips/trip-tx-7301/cancel')).toEqual([]);

    await session.click(await page.button('Safarni bekor qilish', '.taxi-cancel-control'));
    expect(await waitUntil('the confirmation', () => session.alertText())).toBe(CONFIRM_TEXT);
    await session.acceptAlert();
    // The accepted confirmation sends the cancel with the trimmed reason.
    await waitUntil(
      'the cancel request',
      async () =>
        (await standIn().requests('/operations/taxi/trips/trip-tx-7301/cancel')).length > 0,
    );
    const sent = await standIn().requests('/operations/taxi/trips/trip-tx-7301/cancel');
    expect(sent.map((request) => request.body)).toEqual([{ note: 'Mijoz boshqa taksi topdi' }]);
    // The page took the answer: its success toast, and the cancelled trip left the live list
    // (its inspector with it).
    await page.waitForText(
      '[data-sonner-toast] [data-title]',
      "Safar bekor qilindi va haydovchi bo'shatildi",
    );
    await page.waitForValue(
      'TX-7301 gone from the live list',
      `return [...document.querySelectorAll('.taxi-trip-card')]
         .some((card) => card.textContent.includes('TX-7301'));`,
      false,
    );
    await page.screenshot('taxi-console');
    await page.clickButton('Bizneslar');
    await page.waitFor('.business-picker-page h1', 'Biznes');
  });

  it("creates a taxi trip from the dispatcher's composer for a known caller", async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Biznes', RAIL);
    await page.clickWithText('.business-picker-section button', 'Taksi dispetcher markazi');
    await page.waitFor('section[aria-label="Taksi safarlari"]');
    await page.clickButton('Yangi buyurtma', '.delivery-operations-toolbar');
    await page.waitFor('aside[aria-label="Yangi buyurtma"]');
    await session.sendKeys(
      await page.waitFor('input[placeholder="+998 90 123 45 67"]'),
      '998901234567',
    );
    await page.clickWithText('aside[aria-label="Yangi buyurtma"] button', 'Dilnoza Yusupova');
    await page.clickButton('A', '.dispatcher-location-suggestions li');
    await page.waitForValue(
      'the pickup address',
      "return document.querySelector('#dispatcher-point-pickup').value;",
      'Chilonzor 9-kvartal, 12-uy, Toshkent',
    );
    await page.screenshot('dispatcher-composer');
    await page.clickButton('Buyurtma yaratish');
    await waitUntil(
      'the new trip',
      async () => (await standIn().requests('/operations/taxi/trips')).length > 0,
    );
    const [sent] = await standIn().requests('/operations/taxi/trips');
    expect(sent?.body).toMatchObject({
      callerPhone: '998901234567',
      pickup: { address: 'Chilonzor 9-kvartal, 12-uy, Toshkent' },
      vehicleClass: 'ECONOMY',
    });
  });
});
