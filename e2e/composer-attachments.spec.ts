// Attachments in the built client's composer against the stand-in: uploads with progress and
// cancel, the photo limit, the drop overlay, and accessibility scans of the banner states.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { OILA_MESSAGES, useComposerPage, WAIT } from './support/composer-page';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(
  new URL('../test-results/composer-attachments/', import.meta.url),
);

let page: Page;
const { control, sentIn, composer, editor, sendButton, banner, open, type, sendWithKeys } =
  useComposerPage(screenshots, standIn, (opened) => {
    page = opened;
  });

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);
const photo = (name: string) => ({ name, mimeType: 'image/png', buffer: PNG });

describe('attachments', () => {
  it('uploads a photo and sends it with blanks as an empty body', async () => {
    await open('Oila');
    await composer()
      .locator('input[type="file"]')
      .setInputFiles([photo('dala.png')]);
    await composer().getByRole('list', { name: 'Biriktirilgan fayllar' }).waitFor(WAIT);
    await composer().getByText('1 ta fayl biriktirildi.').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await type('   ');
    const sent = watchRequests(page);
    await sendButton().click();
    // A second message would go out from the same press, or once the first is answered.
    await expectExactlyOne(
      async () =>
        (await sentIn('c-oila')).filter(
          (m) => m.clientNonce !== null && m.body === '' && m.mediaIds.length === 1,
        ),
      () => sent.settled(OILA_MESSAGES),
    );
  });

  it('refuses 11 photos with the room text and uploads nothing', async () => {
    await open('Oila');
    await standIn.clearRequests();
    await composer()
      .locator('input[type="file"]')
      .setInputFiles(Array.from({ length: 11 }, (_, index) => photo(`rasm-${String(index)}.png`)));
    await composer()
      .getByRole('alert')
      .getByText('Bitta xabarga 10 tagacha fayl biriktirish mumkin. Yana 10 ta fayl tanlang.')
      .waitFor(WAIT);
    expect(await standIn.requests('/media/uploads')).toEqual([]);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('cancels a slow batch: the notice shows and nothing of the batch stays attached', async () => {
    await open('Oila');
    await standIn.clearRequests();
    await standIn.script({ method: 'POST', path: '/media/uploads', delayMs: 30_000, times: 1 });
    // The first upload is held; the second photo's upload never starts before the cancel.
    await composer()
      .locator('input[type="file"]')
      .setInputFiles([photo('a.png'), photo('b.png')]);
    const progress = composer().getByRole('status', { name: 'Fayl yuklash jarayoni' });
    await progress.waitFor(WAIT);
    expect(await progress.textContent()).toMatch(/Fayllar yuklanmoqda \d+%/);
    expect(await blockingViolations(page)).toEqual([]);
    await progress.getByRole('button', { name: 'Bekor qilish' }).click();
    await composer().getByText('Fayl yuklash bekor qilindi.').waitFor(WAIT);
    expect(await composer().locator('.composer-media').count()).toBe(0);
  });
});

describe('a photo of a message that may have landed', () => {
  it('stays at the service when "Tahrirlash" takes it back and it is removed', async () => {
    await open('Oila');
    const media = composer().getByRole('list', { name: 'Biriktirilgan fayllar' });
    await composer()
      .locator('input[type="file"]')
      .setInputFiles([photo('oila.png')]);
    await media.waitFor(WAIT);
    const body = 'Rasm bilan xabar';
    await type(body);
    // The service keeps the message, then the answer is lost; the look-up cannot tell.
    await control('POST', 'faults', { faults: ['drop'] });
    await sendWithKeys();
    await banner().getByText('Xabar yuborilmadi').waitFor(WAIT);
    await standIn.script({ method: 'GET', path: OILA_MESSAGES, fail: 'network', times: 20 });
    await banner().getByRole('button', { name: 'Tahrirlash' }).click();
    await expect.poll(() => editor().textContent(), WAIT).toBe(body);
    await standIn.clearScripts();
    await media.getByRole('button', { name: 'Faylni olib tashlash' }).click();
    await expect.poll(() => media.count(), WAIT).toBe(0);
    await sendWithKeys();
    await expect.poll(() => editor().textContent(), WAIT).toBe('');

    const sent = (await sentIn('c-oila')).filter((message) => message.body === body);
    expect(sent.map((message) => message.mediaIds.length)).toEqual([1, 0]);
    const [landed] = sent[0]?.mediaIds ?? [];
    const picture = await fetch(`${standIn.url}/files/${String(landed)}`);
    expect(picture.status).toBe(200);
    const deletes = (await standIn.requests('/media/')).filter((r) => r.method === 'DELETE');
    expect(deletes).toEqual([]);
  });
});

describe('accessibility', () => {
  it('has no serious findings in the failed and restored banner states', async () => {
    await open('Oila');
    await standIn.script({
      method: 'POST',
      path: OILA_MESSAGES,
      status: 500,
      body: { message: 'Ichki xato', code: 'INTERNAL' },
    });
    await type('Tekshiruv');
    await sendWithKeys();
    await banner().getByText('Xabar yuborilmadi').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}failed.png` });
    await page.reload();
    await page
      .locator('button.conversation-row', {
        has: page.locator('.conversation-row-title', { hasText: 'Oila' }),
      })
      .first()
      .click();
    await banner().getByText('Yuborilmagan xabar tiklandi').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('shows the drop overlay over the panel with no serious findings; a dropped photo attaches', async () => {
    await open('Oila');
    const files = await page.evaluateHandle((base64) => {
      const transfer = new DataTransfer();
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], 'tashlangan.png', { type: 'image/png' }));
      return transfer;
    }, PNG.toString('base64'));
    const panel = page.locator('.conversation-panel');
    await panel.dispatchEvent('dragenter', { dataTransfer: files });
    const overlay = page.locator('.composer-drop-zone');
    await overlay.getByText('Fayllarni shu yerga tashlang').waitFor(WAIT);
    await overlay.getByText('Oila suhbatiga biriktiriladi').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
    await page.screenshot({ path: `${screenshots}drop-overlay.png` });
    await panel.dispatchEvent('drop', { dataTransfer: files });
    await expect.poll(() => overlay.count(), WAIT).toBe(0);
    await composer().getByText('1 ta fayl biriktirildi.').waitFor(WAIT);
  });
});
