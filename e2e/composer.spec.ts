// Writing and sending in the built client against the stand-in: the send through the outbox,
// drafts across conversation switches and reloads, every send fault recovered exactly once, and
// the send limits (said and announced with the format toolbar closed too) and keys. Attachments
// are in composer-attachments.spec.ts.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { STORE_COMMANDS } from '../web/service/native/store';
import { REQUEST_TIME_LIMIT_MS } from '../web/service/time-limit';
import { standInFromEnvironment } from './stand-in/control';
import { accessibleDescription } from './support/accessible-description';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import {
  COMPOSER_FILES_KEY,
  OILA_MESSAGES,
  useComposerPage,
  WAIT,
  WRITE_FAILURE_KEY,
} from './support/composer-page';
import { commandsSent, setVaultSession } from './support/fake-shell';
import { pressOnHover } from './support/hover-toolbar';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/composer/', import.meta.url));

let page: Page;
const {
  control,
  ownMessages,
  posts,
  composer,
  editor,
  sendButton,
  banner,
  open,
  type,
  sendWithKeys,
} = useComposerPage(screenshots, standIn, (opened) => {
  page = opened;
});

describe('sending', () => {
  it('sends with Ctrl+Enter: the message shows, the editor empties, the service holds it once', async () => {
    await open('Oila');
    await type('Bugun kechki ovqatga kelasizmi?');
    await sendWithKeys();
    await page
      .locator('.timeline-wrap [data-message-id]', { hasText: 'Bugun kechki ovqatga kelasizmi?' })
      .waitFor(WAIT);
    await expect.poll(() => editor().textContent(), WAIT).toBe('');
    const sent = await ownMessages('c-oila', 'Bugun kechki ovqatga kelasizmi?');
    expect(sent).toHaveLength(1);
    expect(sent[0]?.announced).toBe(1);
    // The outbox item reached the disk before the POST left.
    const commands = await commandsSent(page);
    const outboxWrite = commands.lastIndexOf(STORE_COMMANDS.set);
    expect(commands.slice(outboxWrite + 1)).toContain(STORE_COMMANDS.save);
  });

  it('keeps a draft typed just before switching conversations', async () => {
    await open('Oila');
    await type('Yarim yozilgan xabar');
    // At once, within the 350 ms wait.
    await page
      .locator('button.conversation-row', {
        has: page.locator('.conversation-row-title', { hasText: 'Dilnoza' }),
      })
      .first()
      .click();
    await editor().waitFor(WAIT);
    await open('Oila');
    await expect.poll(() => editor().textContent(), WAIT).toBe('Yarim yozilgan xabar');
  });

  it('keeps a draft to the account that wrote it: another account never sees it, and it is back on signing in again', async () => {
    const stored = (text: string) => async () =>
      (
        (await page.evaluate((key) => sessionStorage.getItem(key), COMPOSER_FILES_KEY)) ?? ''
      ).includes(text);
    const signInAs = async (userId: string) => {
      const { tokens } = await standIn.createSession(userId);
      await setVaultSession(page, JSON.stringify(tokens));
      await page.reload();
      await page.locator('.desktop-shell').waitFor();
    };
    await open('Oila');
    await type('Azizning qoralamasi');
    await expect.poll(stored('Azizning qoralamasi'), WAIT).toBe(true);

    await signInAs('u-jasur');
    await open('Oila');
    // Let a restore that should not happen have its chance.
    await page.waitForTimeout(500);
    expect(await editor().textContent()).toBe('');
    await type('Jasurning qoralamasi');
    await expect.poll(stored('Jasurning qoralamasi'), WAIT).toBe(true);

    await signInAs('u-aziz');
    await open('Oila');
    await expect.poll(() => editor().textContent(), WAIT).toBe('Azizning qoralamasi');
  });

  const CUT_OFF: readonly (readonly [when: string, arm: () => Promise<unknown>])[] = [
    [
      'before the service took it',
      () => standIn.script({ method: 'POST', path: OILA_MESSAGES, fail: 'network', delayMs: 1500 }),
    ],
    ['after the service stored it', () => control('POST', 'faults', { faults: ['hold'] })],
  ];

  it.each(CUT_OFF)(
    'restores a send cut off by a reload %s as "Yuborilmagan xabar tiklandi" and it lands once',
    async (when, arm) => {
      const body = `Uzilib qolgan xabar (${when})`;
      await open('Oila');
      await arm();
      await type(body);
      await sendWithKeys();
      await banner().getByText('Xabar yuborilmoqda').waitFor(WAIT);
      await page.reload();
      await page.locator('.desktop-shell').waitFor();
      await page
        .locator('button.conversation-row', {
          has: page.locator('.conversation-row-title', { hasText: 'Oila' }),
        })
        .first()
        .click();
      await banner().getByText('Yuborilmagan xabar tiklandi').waitFor(WAIT);
      expect(await banner().textContent()).toContain(
        'Xabar shu qurilmada saqlandi. Qayta yuborish nusxa yaratmaydi.',
      );
      await banner().getByRole('button', { name: 'Qayta urinish' }).click();
      await expect.poll(() => banner().count(), WAIT).toBe(0);
      const sent = await ownMessages('c-oila', body);
      expect(sent).toHaveLength(1);
      expect(sent[0]?.announced).toBe(1);
    },
  );

  it('refuses the send when the device will not keep it: its text, no POST', async () => {
    await open('Oila');
    await type('Diskka yozilmaydi');
    await page.evaluate(
      ([key]) => {
        sessionStorage.setItem(key ?? '', 'disk is full');
      },
      [WRITE_FAILURE_KEY],
    );
    const before = await posts();
    await sendWithKeys();
    await composer()
      .locator('.composer-storage-error')
      .getByText("Xabar qurilmada saqlanmadi. Disk ruxsatlarini tekshirib, qayta urinib ko'ring.")
      .waitFor(WAIT);
    expect(await editor().textContent()).toBe('Diskka yozilmaydi');
    expect(await posts()).toBe(before);
  });
});

type Fault = (body: string) => Promise<void>;

const FAULTS: readonly (readonly [name: string, arm: Fault])[] = [
  [
    'a 500',
    () =>
      standIn.script({
        method: 'POST',
        path: OILA_MESSAGES,
        status: 500,
        body: { message: 'Ichki xato', code: 'INTERNAL' },
      }),
  ],
  ['commit then a dropped connection', () => control('POST', 'faults', { faults: ['drop'] })],
  ['a 2xx breaking the schema', () => control('POST', 'faults', { faults: ['broken-schema'] })],
  [
    'the network down',
    () => standIn.script({ method: 'POST', path: OILA_MESSAGES, fail: 'network' }),
  ],
];

describe('a failed send delivers exactly once', () => {
  it.each(FAULTS)('after %s, by "Qayta urinish"', async (_name, arm) => {
    await open('Oila');
    const body = `Qayta urinish ${_name}`;
    await arm(body);
    await type(body);
    await sendWithKeys();
    await banner().getByText('Xabar yuborilmadi').waitFor(WAIT);
    expect(await banner().getAttribute('class')).toContain('failed');
    await banner().getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(() => banner().count(), WAIT).toBe(0);
    const sent = await ownMessages('c-oila', body);
    expect(sent).toHaveLength(1);
    expect(sent[0]?.announced).toBe(1);
  });

  it.each(FAULTS)('after %s, by "Tahrirlash" and a new send', async (_name, arm) => {
    await open('Oila');
    const sent = watchRequests(page);
    const body = `Tahrirlash ${_name}`;
    await arm(body);
    await type(body);
    await sendWithKeys();
    await banner().getByText('Xabar yuborilmadi').waitFor(WAIT);
    await banner().getByRole('button', { name: 'Tahrirlash' }).click();
    await expect.poll(() => banner().count(), WAIT).toBe(0);
    // A send that landed is completed as sent; one that did not comes back for editing.
    if ((await editor().textContent()) === body) await sendWithKeys();
    await expect.poll(() => editor().textContent(), WAIT).toBe('');
    await expectExactlyOne(
      () => ownMessages('c-oila', body),
      () => sent.answered(OILA_MESSAGES),
    );
  });
});

describe('a send with no answer', () => {
  it('ends at the time limit as not sent, and "Qayta urinish" delivers it once', async () => {
    await open('Oila');
    // The page's own timers, moved on by the test: the limit passes without waiting it out.
    await page.clock.install();
    const body = 'Javobi kechikkan xabar';
    // The service takes the send only after the page has given up on it and sent it again.
    const heldMs = 4_000;
    await standIn.script({ method: 'POST', path: OILA_MESSAGES, delayMs: heldMs });
    await type(body);
    await sendWithKeys();
    await banner().getByText('Xabar yuborilmoqda').waitFor(WAIT);
    await page.clock.fastForward(REQUEST_TIME_LIMIT_MS);
    await banner().getByText('Xabar yuborilmadi').waitFor(WAIT);
    await banner().getByRole('button', { name: 'Qayta urinish' }).click();
    await expect.poll(() => banner().count(), WAIT).toBe(0);
    // Both sends answered, the held one last: one message, announced once.
    await standIn.waitForRequests(
      OILA_MESSAGES,
      (request) => request.method === 'POST' && request.status !== null,
      { count: 2, timeout: heldMs + 30_000 },
    );
    const sent = await ownMessages('c-oila', body);
    expect(sent).toHaveLength(1);
    expect(sent[0]?.announced).toBe(1);
  });
});

describe('limits and keys', () => {
  it('counts above 3900 units and refuses 4097 by button and Enter', async () => {
    await open('Oila');
    await type('a'.repeat(3901));
    await composer().locator('.composer-hint').getByText('3901/4096').waitFor(WAIT);
    await page.keyboard.insertText('b'.repeat(196));
    await composer().locator('.composer-hint').getByText('4097/4096').waitFor(WAIT);
    expect(await sendButton().isDisabled()).toBe(true);
    const before = await posts();
    await sendWithKeys();
    await page.keyboard.press('Backspace');
    await expect.poll(() => sendButton().isDisabled(), WAIT).toBe(false);
    expect(await posts()).toBe(before);
  });

  it('says why a send is refused with the format toolbar closed, politely and once', async () => {
    await open('Oila');
    await composer().getByRole('button', { name: 'Formatlashni yopish' }).click();
    await type('a'.repeat(4097));
    const hint = composer().locator('.composer-hint .composer-count-over');
    const polite = composer().locator('[aria-live="polite"]');
    await hint.getByText('4097/4096').waitFor(WAIT);
    // In words, not only in numbers: shown, said, and named by the refused button itself.
    expect(await hint.textContent()).toBe('Xabar juda uzun: 4097/4096');
    await expect.poll(() => polite.textContent(), WAIT).toBe('Xabar juda uzun: 4097/4096');
    expect(await sendButton().isDisabled()).toBe(true);
    expect(await accessibleDescription(sendButton())).toBe('Xabar juda uzun: 4097/4096');
    // A key more changes the count shown, not what is said.
    await page.keyboard.insertText('b');
    await hint.getByText('4098/4096').waitFor(WAIT);
    expect(await polite.textContent()).toBe('Xabar juda uzun: 4097/4096');
    expect(await blockingViolations(page)).toEqual([]);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await expect.poll(() => sendButton().isDisabled(), WAIT).toBe(false);
    expect(await composer().locator('.composer-hint').count()).toBe(0);
    expect(await polite.textContent()).toBe('');
    expect(await accessibleDescription(sendButton())).toBe('');
    await composer().getByRole('button', { name: 'Xabarni formatlash' }).click();
  });

  it('says which format limit a list of 61 items passes, and refuses it by button and keys', async () => {
    await open('Oila');
    await editor().click();
    // The editor's own rule makes a bullet list of a line begun with "- ".
    await page.keyboard.type('- ');
    for (let item = 1; item <= 61; item += 1) {
      if (item > 1) await page.keyboard.press('Enter');
      await page.keyboard.insertText(`band ${String(item)}`);
    }
    const hint = composer().locator('.composer-hint');
    await hint.locator('.composer-count-over', { hasText: '61/60 blok' }).waitFor(WAIT);
    expect(await sendButton().isDisabled()).toBe(true);
    const before = await posts();
    await sendWithKeys();
    // Emptying the last item leaves 60 blocks, which may be sent.
    for (let key = 0; key < 'band 61'.length; key += 1) await page.keyboard.press('Backspace');
    await expect.poll(() => sendButton().isDisabled(), WAIT).toBe(false);
    expect(await hint.textContent()).not.toContain('blok');
    expect(await posts()).toBe(before);
  });

  it('reports typing once for a burst of keys, with an empty body', async () => {
    await open('Oila');
    await standIn.clearRequests();
    const sent = watchRequests(page);
    await editor().click();
    await page.keyboard.type('salom', { delay: 20 });
    // Every key of the burst handled: a report of its own for any of them went out before.
    const report = await expectExactlyOne(
      () => standIn.requests('/chat/conversations/c-oila/typing'),
      async () => {
        await expect.poll(() => editor().textContent(), WAIT).toBe('salom');
        await sent.settled('/chat/conversations/c-oila/typing');
      },
    );
    expect(report.body === null || JSON.stringify(report.body) === '{}').toBe(true);
  });

  it('opens the last own message for editing with Arrow-Up in the empty editor', async () => {
    await open('Oila');
    await type('Tahrir qilinadigan xabar');
    await sendWithKeys();
    const row = page.locator('.timeline-wrap [data-message-id]', {
      hasText: 'Tahrir qilinadigan xabar',
    });
    await row.waitFor(WAIT);
    await expect.poll(() => editor().textContent(), WAIT).toBe('');
    await editor().press('ArrowUp');
    await row.locator('.message-edit-form').waitFor(WAIT);
  });

  it('answers a message through the reply context', async () => {
    await open('Oila');
    const sent = watchRequests(page);
    const row = page.locator('.timeline-wrap [data-message-id]').last();
    await pressOnHover(row, row.getByRole('button', { name: 'Javob', exact: true }));
    await composer().locator('.composer-reply').waitFor(WAIT);
    await page.keyboard.insertText('Javobim');
    await sendWithKeys();
    // The send has run its course (the reply context gone, the editor empty, its post answered).
    const answer = await expectExactlyOne(
      () => ownMessages('c-oila', 'Javobim'),
      async () => {
        await expect.poll(() => composer().locator('.composer-reply').count(), WAIT).toBe(0);
        await expect.poll(() => editor().textContent(), WAIT).toBe('');
        await sent.answered(OILA_MESSAGES);
      },
    );
    expect(answer.replyToId).not.toBeNull();
  });
});
