// An unsent message taken back with "Tahrirlash" after the program was killed is never stored
// twice: its next send keeps the nonce of the first attempt, whether that attempt is still held
// by the service (and lands later) or the network dropped it, and whether or not the look-up
// of what landed can be made.
import { describe, expect, it } from 'vitest';
import type { LoggedRequest } from '../stand-in/control-context';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo, type RunningTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const COMPOSER = '.conversation-panel > .composer-wrap';
const EDITOR = `${COMPOSER} [contenteditable="true"]`;
const BANNER = `${COMPOSER} .outbox-banner`;
// Editable again: restored, nothing in the outbox, no send running.
const READY = `${COMPOSER} [data-attachment-trigger]:not([disabled])`;
const OILA_MESSAGES = '/chat/conversations/c-oila/messages';
const EDITOR_TEXT = `return document.querySelector(${JSON.stringify(EDITOR)})?.textContent ?? '';`;
const BANNER_TEXT = `return document.querySelector(${JSON.stringify(BANNER)})?.textContent ?? '';`;
const PROGRAM_END_TIMEOUT_MS = 20_000;
// The first send is held this long before the service takes it: past the kill, the restart and
// "Tahrirlash" on a loaded machine, so it lands after the message was taken back.
const HELD_MS = 60_000;
const CASE_TIMEOUT_MS = 300_000;

const posts = async (): Promise<LoggedRequest[]> =>
  (await standIn().requests(OILA_MESSAGES)).filter((request) => request.method === 'POST');
const nonceOf = (request: LoggedRequest | undefined) =>
  (request?.body as { clientNonce?: string } | undefined)?.clientNonce;

async function openOila(app: RunningTavlo): Promise<void> {
  await app.page.clickButton('Chat', RAIL);
  await app.page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
}

async function killAndRestart(app: RunningTavlo): Promise<RunningTavlo> {
  process.kill(app.pid, 'SIGKILL');
  await waitUntil('the killed program to end', () => Promise.resolve(!app.alive() || null), {
    timeout: PROGRAM_END_TIMEOUT_MS,
  });
  const again = await tavlo.launch(standIn(), 'again');
  await again.waitForRestoredShell();
  await openOila(again);
  await again.page.waitForValue(
    'the restored unsent message',
    `return document.querySelector(${JSON.stringify(BANNER)})?.textContent
       ?.includes('Yuborilmagan xabar tiklandi') ?? false;`,
    true,
  );
  return again;
}

/**
 * "Tahrirlash" on the banner; the text back in the editor is sent again. Returns whether it was:
 * a held send that landed before the look-up is completed by it instead.
 */
async function takeBackAndSend(app: RunningTavlo, body: string): Promise<boolean> {
  await app.page.clickButton('Tahrirlash', BANNER);
  await app.page.waitForValue('the banner gone', BANNER_TEXT, '');
  await app.page.waitFor(READY);
  if ((await app.session.execute(EDITOR_TEXT)) !== body) return false;
  await app.page.clickButton('Yuborish', COMPOSER);
  await app.page.waitForValue('the emptied editor', EDITOR_TEXT, '');
  return true;
}

async function storedCount(body: string): Promise<number> {
  const response = await fetch(
    `${standIn().url}/__control/composer/messages?conversationId=c-oila`,
  );
  const messages = ((await response.json()) as { data: { senderId: string; body: string }[] }).data;
  return messages.filter((message) => message.senderId === 'u-aziz' && message.body === body)
    .length;
}

async function typeAndSend(app: RunningTavlo, body: string): Promise<void> {
  const editor = await app.page.waitFor(EDITOR);
  await app.session.click(editor);
  await app.session.sendKeys(editor, body);
  await app.page.waitForValue('the typed text', EDITOR_TEXT, body);
  await app.page.clickButton('Yuborish', COMPOSER);
}

describe('"Tahrirlash" on an unsent message after a kill', () => {
  it(
    'stores a send held by the service once when the message is taken back and sent again',
    async () => {
      const body = 'Ushlab turilgan xabar';
      await standIn().script({ method: 'POST', path: OILA_MESSAGES, delayMs: HELD_MS });
      const first = await tavlo.launch(standIn());
      await first.signIn();
      await openOila(first);
      await typeAndSend(first, body);
      await standIn().waitForRequests(OILA_MESSAGES, (request) => request.method === 'POST');

      const again = await killAndRestart(first);
      const sentAgain = await takeBackAndSend(again, body);

      // Every send answered, the held one last: one message.
      await standIn().waitForRequests(
        OILA_MESSAGES,
        (request) => request.method === 'POST' && request.status !== null,
        { count: sentAgain ? 2 : 1, timeout: HELD_MS + 60_000 },
      );
      const [held, resent] = await posts();
      if (sentAgain) expect(nonceOf(resent)).toBe(nonceOf(held));
      expect(await storedCount(body)).toBe(1);
    },
    CASE_TIMEOUT_MS,
  );

  it(
    'takes the message back with the network down and stores it once when sent again',
    async () => {
      const body = 'Tarmoq uzilgan xabar';
      // Dropped before the service takes it.
      await standIn().script({ method: 'POST', path: OILA_MESSAGES, fail: 'network' });
      const first = await tavlo.launch(standIn());
      await first.signIn();
      await openOila(first);
      await typeAndSend(first, body);
      await first.page.waitForValue(
        'the failed send',
        `return document.querySelector(${JSON.stringify(BANNER)})?.textContent
           ?.includes('Xabar yuborilmadi') ?? false;`,
        true,
      );

      const again = await killAndRestart(first);
      // Still no network: the look-up of what landed cannot be made.
      await standIn().script({ method: 'GET', path: OILA_MESSAGES, fail: 'network', times: 20 });
      await again.page.clickButton('Tahrirlash', BANNER);
      await again.page.waitForValue('the text back in the editor', EDITOR_TEXT, body);
      await standIn().clearScripts();
      expect(await again.session.findAll(`${COMPOSER} .composer-storage-error`)).toHaveLength(0);
      await again.page.clickButton('Yuborish', COMPOSER);
      await again.page.waitForValue('the emptied editor', EDITOR_TEXT, '');

      const answered = await standIn().waitForRequests(
        OILA_MESSAGES,
        (request) => request.method === 'POST' && request.status === 200,
      );
      const [dropped] = await posts();
      expect(nonceOf(answered[0])).toBe(nonceOf(dropped));
      expect(await storedCount(body)).toBe(1);
    },
    CASE_TIMEOUT_MS,
  );
});
