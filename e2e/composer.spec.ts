// Writing and sending in the built client against the stand-in: the send through the outbox,
// drafts across conversation switches and reloads, every send fault recovered exactly once,
// the send limits, attachments with progress and cancel, and accessibility scans.
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { STORE_COMMANDS } from '../web/service/native/store';
import { INSTALLATION_ID_KEY, SETTINGS_STORE_FILE } from '../web/service/installation';
import { REQUEST_TIME_LIMIT_MS } from '../web/service/time-limit';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { builtClientContext } from './support/built-client';
import {
  commandsSent,
  extendFakeShell,
  FAKE_INSTALLATION_ID,
  installFakeShell,
  setVaultSession,
} from './support/fake-shell';
import { useSuiteBrowser } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/composer/', import.meta.url));
const WAIT = { timeout: 15_000 };
const OILA_MESSAGES = '/chat/conversations/c-oila/messages';
const COMPOSER_FILES_KEY = 'e2e-composer-files';
const WRITE_FAILURE_KEY = 'e2e-composer-write-failure';

interface SentMessage {
  readonly id: string;
  readonly senderId: string;
  readonly body: string;
  readonly clientNonce: string | null;
  readonly announced: number;
  readonly mediaIds: string[];
  readonly replyToId: string | null;
}

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${standIn.url}/__control/composer/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { data: T };
  return answer.data;
}

const sentIn = (conversationId: string) =>
  control<SentMessage[]>('GET', `messages?conversationId=${conversationId}`);

async function ownMessages(conversationId: string, body: string): Promise<SentMessage[]> {
  return (await sentIn(conversationId)).filter(
    (message) => message.senderId === 'u-aziz' && message.body === body,
  );
}

async function posts(): Promise<number> {
  return (await standIn.requests(OILA_MESSAGES)).filter((request) => request.method === 'POST')
    .length;
}

/**
 * The fake shell's store files, kept in the tab's sessionStorage so they outlive reloads as the
 * shell's files outlive restarts; writes to composer files fail while the failure key is set.
 */
function persistentStores(
  shell: { on: (command: string, handler: (args: Record<string, unknown>) => unknown) => void },
  data: {
    commands: Record<string, string>;
    seed: Record<string, Record<string, unknown>>;
    filesKey: string;
    failureKey: string;
  },
): void {
  type Files = Record<string, Record<string, unknown>>;
  const read = (): Files => {
    const saved = sessionStorage.getItem(data.filesKey);
    return saved === null ? data.seed : (JSON.parse(saved) as Files);
  };
  const write = (files: Files) => {
    sessionStorage.setItem(data.filesKey, JSON.stringify(files));
  };
  const paths: string[] = [];
  const pathOf = (args: Record<string, unknown>): string => {
    const path = paths[Number(args.rid) - 1];
    if (path === undefined) throw new Error(`resource id ${String(args.rid)} is invalid`);
    return path;
  };
  const failing = (path: string) =>
    path.endsWith('composer.json') && sessionStorage.getItem(data.failureKey) !== null;
  const change = (
    args: Record<string, unknown>,
    edit: (file: Record<string, unknown>) => unknown,
  ) => {
    const path = pathOf(args);
    if (failing(path)) throw new Error(sessionStorage.getItem(data.failureKey) ?? '');
    const files = read();
    const file = files[path] ?? {};
    const answer = edit(file);
    files[path] = file;
    write(files);
    return answer;
  };
  const c = data.commands;
  const on = (key: string, handler: (args: Record<string, unknown>) => unknown) => {
    const command = c[key];
    if (command !== undefined) shell.on(command, handler);
  };
  on('load', (args) => {
    const path = String(args.path);
    if (!paths.includes(path)) paths.push(path);
    return paths.indexOf(path) + 1;
  });
  on('get', (args) => {
    const file = read()[pathOf(args)] ?? {};
    const key = String(args.key);
    return key in file ? [file[key], true] : [null, false];
  });
  on('set', (args) =>
    change(args, (file) => {
      file[String(args.key)] = args.value;
      return null;
    }),
  );
  on('delete', (args) =>
    change(args, (file) => {
      const had = String(args.key) in file;
      Reflect.deleteProperty(file, String(args.key));
      return had;
    }),
  );
  on('entries', (args) => Object.entries(read()[pathOf(args)] ?? {}));
  on('save', (args) => change(args, () => null));
}

const browser = useSuiteBrowser(screenshots);
let context: BrowserContext;
let page: Page;

beforeEach(async () => {
  await standIn.reset();
  context = await builtClientContext(browser(), standIn.url);
  context.setDefaultTimeout(15_000);
  const { tokens } = await standIn.createSession();
  await installFakeShell(context, { storedSession: JSON.stringify(tokens) });
  await extendFakeShell(context, persistentStores, {
    commands: STORE_COMMANDS,
    seed: { [SETTINGS_STORE_FILE]: { [INSTALLATION_ID_KEY]: FAKE_INSTALLATION_ID } },
    filesKey: COMPOSER_FILES_KEY,
    failureKey: WRITE_FAILURE_KEY,
  });
  page = await context.newPage();
  await page.goto(appUrl);
  await page.locator('.desktop-shell').waitFor();
});

afterEach(async () => {
  await standIn.clearScripts();
  await context.close();
});

const composer = () => page.locator('.conversation-panel > .composer-wrap');
const editor = () => composer().locator('[contenteditable="true"]');
const sendButton = () => composer().locator('button.send-button');
const banner = () => composer().locator('.outbox-banner');

async function open(title: string): Promise<void> {
  await page
    .locator('button.conversation-row', {
      has: page.locator('.conversation-row-title', { hasText: title }),
    })
    .first()
    .click();
  await editor().waitFor(WAIT);
}

async function type(text: string): Promise<void> {
  await editor().click();
  await page.keyboard.insertText(text);
}

async function sendWithKeys(): Promise<void> {
  await editor().press('Control+Enter');
}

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
    await expect.poll(async () => (await ownMessages('c-oila', body)).length, WAIT).toBe(1);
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

  it('reports typing once for a burst of keys, with an empty body', async () => {
    await open('Oila');
    await standIn.clearRequests();
    await editor().click();
    await page.keyboard.type('salom', { delay: 20 });
    await expect
      .poll(async () => (await standIn.requests('/chat/conversations/c-oila/typing')).length, WAIT)
      .toBe(1);
    const [report] = await standIn.requests('/chat/conversations/c-oila/typing');
    expect(report?.body === null || JSON.stringify(report?.body) === '{}').toBe(true);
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
    const row = page.locator('.timeline-wrap [data-message-id]').last();
    await row.hover();
    await row.getByRole('button', { name: 'Javob', exact: true }).click();
    await composer().locator('.composer-reply').waitFor(WAIT);
    await page.keyboard.insertText('Javobim');
    await sendWithKeys();
    await expect.poll(async () => (await ownMessages('c-oila', 'Javobim')).length, WAIT).toBe(1);
    const [sent] = await ownMessages('c-oila', 'Javobim');
    expect(sent?.replyToId).not.toBeNull();
    await expect.poll(() => composer().locator('.composer-reply').count(), WAIT).toBe(0);
  });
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
    await sendButton().click();
    await expect
      .poll(
        async () =>
          (await sentIn('c-oila')).filter(
            (m) => m.clientNonce !== null && m.body === '' && m.mediaIds.length === 1,
          ).length,
        WAIT,
      )
      .toBe(1);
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
