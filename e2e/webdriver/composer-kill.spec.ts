// The composer's files survive the program being killed at any moment: while the real window
// types and sends, the program is killed (SIGKILL) at a random moment and started again on the
// same vault and data, many times over. After every kill each "composer.json" parses and holds
// only valid drafts and outbox items; after each restart whatever came back (a restored outbox
// item, a draft) is sent; at the end the service holds every message the client ever tried or
// kept exactly once, and none twice.
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DraftSchema, OutboxItemSchema } from '../../web/composer/drafts/composer-records';
import { normalizeMessageBody } from '../../web/conversation/rich-text/normalize';
import { RAIL, waitUntil } from './page';
import { useStandIn, useTavlo, type RunningTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

// Each round is a full restart of the program under its driver (about 15 s on a loaded
// machine); eight keep the case near two minutes in every test run, each run with new moments.
// TAVLO_KILLS=26 runs the long form (one round per letter A–Z).
const KILLS = Number(process.env.TAVLO_KILLS ?? 8);
if (KILLS > 26) throw new Error('TAVLO_KILLS: at most 26 rounds, one per letter');
const CASE_TIMEOUT_MS = Math.max(360_000, KILLS * 45_000);
const LATEST_KILL_MS = 600;
const PROGRAM_END_TIMEOUT_MS = 20_000;
const COMPOSER = '.conversation-panel > .composer-wrap';
const EDITOR = `${COMPOSER} [contenteditable="true"]`;
const READY = `${COMPOSER} [data-attachment-trigger]:not([disabled])`;
const BANNER = `${COMPOSER} .outbox-banner`;
const OILA_MESSAGES = '/chat/conversations/c-oila/messages';
const IDENTIFIER = 'uz.tavlo.desktop';

/** A small seeded generator, so a failing run can be repeated with its printed seed. */
function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function dataDir(): string {
  const home = process.env.XDG_DATA_HOME ?? join(process.env.HOME ?? '/tmp', '.local/share');
  return join(home, IDENTIFIER);
}

async function composerFiles(directory: string): Promise<string[]> {
  const entries = await readdir(directory, { withFileTypes: true }).catch(() => []);
  const found = await Promise.all(
    entries.map(async (entry) => {
      const path = join(directory, entry.name);
      if (entry.isDirectory()) return composerFiles(path);
      return entry.name === 'composer.json' ? [path] : [];
    }),
  );
  return found.flat();
}

/** Every composer file parses, and each value is a valid draft or outbox item. */
async function checkComposerFiles(round: number): Promise<number> {
  const paths = await composerFiles(dataDir());
  for (const path of paths) {
    const text = await readFile(path, 'utf8');
    let content: unknown;
    try {
      content = JSON.parse(text);
    } catch (error) {
      throw new Error(`round ${String(round)}: ${path} does not parse`, { cause: error });
    }
    expect(typeof content).toBe('object');
    for (const [key, value] of Object.entries(content as Record<string, unknown>)) {
      if (key.startsWith('draft:')) DraftSchema.parse(value);
      else if (key.startsWith('outbox:')) OutboxItemSchema.parse(value);
      else throw new Error(`round ${String(round)}: unexpected key ${key} in ${path}`);
    }
  }
  return paths.length;
}

/**
 * A round's message. It starts with a letter of its own, so a draft cut short by a kill is told
 * from another round's: two rounds cut after "Sinov" would otherwise send one text twice.
 */
function roundText(round: number): string {
  return `${String.fromCodePoint(0x40 + round)} Sinov xabari ${String(round)}`;
}

/** The text the composer sends for what the editor holds (it trims the ends, among others). */
const sentForm = (text: string) => normalizeMessageBody({ body: text, format: null }).body;

const EDITOR_TEXT = `return document.querySelector(${JSON.stringify(EDITOR)})?.textContent ?? '';`;
const editorText = async (app: RunningTavlo) => String(await app.session.execute(EDITOR_TEXT));

async function openOila(app: RunningTavlo): Promise<void> {
  await app.waitForRestoredShell();
  await app.page.clickButton('Chat', RAIL);
  await app.page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
  // Ready to write, or holding a restored outbox item (which keeps the attach button disabled).
  await waitUntil('the composer to be ready', async () => {
    const found = await app.session.findAll(`${READY}, ${BANNER}`);
    return found.length > 0 || null;
  });
}

/**
 * Sends whatever the restart brought back: a restored outbox item, or a draft. Returns its text,
 * or null when nothing came back.
 */
async function resendRestored(app: RunningTavlo, restored: Set<string>): Promise<string | null> {
  if ((await app.session.findAll(BANNER)).length > 0) {
    const body = sentForm(await editorText(app));
    if (body !== '') restored.add(body);
    await app.page.clickButton('Qayta urinish', BANNER);
    // What the banner last said tells a failed resend from one never started.
    let banner = '';
    await waitUntil(
      'the resent message to leave the outbox',
      async () => {
        banner = String(
          await app.session.execute(
            `return document.querySelector(${JSON.stringify(BANNER)})?.textContent ?? '';`,
          ),
        );
        return banner === '';
      },
      { seen: () => banner },
    );
    await app.page.waitForValue('the emptied editor', EDITOR_TEXT, '');
    return body === '' ? null : body;
  }
  const draft = sentForm(await editorText(app));
  if (draft === '') return null;
  restored.add(draft);
  await app.page.clickButton('Yuborish', COMPOSER);
  await app.page.waitForValue('the emptied editor', EDITOR_TEXT, '');
  return draft;
}

async function killNow(app: RunningTavlo): Promise<void> {
  process.kill(app.pid, 'SIGKILL');
  await waitUntil('the killed program to end', () => Promise.resolve(!app.alive() || null), {
    timeout: PROGRAM_END_TIMEOUT_MS,
  });
}

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

describe('composer under SIGKILL', () => {
  it(
    `keeps valid files and sends every kept message once across ${String(KILLS)} kills`,
    async () => {
      const seed = Number(process.env.TAVLO_KILL_SEED ?? Date.now() % 1_000_000);
      console.log(`kill moments from seed ${String(seed)} (TAVLO_KILL_SEED)`);
      const random = generator(seed);
      const typed: string[] = [];
      const restored = new Set<string>();
      let checkedFiles = 0;

      let app = await tavlo.launch(standIn());
      await app.signIn();
      for (let round = 1; round <= KILLS; round += 1) {
        await openOila(app);
        await resendRestored(app, restored);
        const body = roundText(round);
        typed.push(body);
        const editor = await app.page.waitFor(EDITOR);
        await app.session.click(editor);
        await app.session.sendKeys(editor, body);
        // Killed while the draft waits to be written, or at some moment of the send.
        const beforeSend = random() < 0.3;
        if (!beforeSend) await app.page.clickButton('Yuborish', COMPOSER).catch(() => undefined);
        await pause(Math.floor(random() * LATEST_KILL_MS));
        await killNow(app);
        checkedFiles += await checkComposerFiles(round);
        app = await tavlo.launch(standIn(), 'again');
      }
      await openOila(app);
      const last = await resendRestored(app, restored);
      await checkComposerFiles(KILLS + 1);
      // The editor empties while the last send is still on its way: the service has it once it
      // answered.
      if (last !== null) {
        await standIn().waitForRequests(
          OILA_MESSAGES,
          (request) =>
            request.method === 'POST' &&
            request.status !== null &&
            (request.body as { body?: string }).body === last,
          { timeout: 60_000 },
        );
      }

      const posted = (await standIn().requests(OILA_MESSAGES))
        .filter((request) => request.method === 'POST')
        .map((request) => (request.body as { body?: string }).body ?? '');
      const response = await fetch(
        `${standIn().url}/__control/composer/messages?conversationId=c-oila`,
      );
      const messages = ((await response.json()) as { data: { senderId: string; body: string }[] })
        .data;
      const count = (body: string) =>
        messages.filter((message) => message.senderId === 'u-aziz' && message.body === body).length;
      // Whatever was tried or came back after a kill is there once; what never left is not.
      for (const body of new Set([...typed, ...posted, ...restored])) {
        const expected = posted.includes(body) || restored.has(body) ? 1 : 0;
        expect({ body, count: count(body) }).toEqual({ body, count: expected });
      }
      expect(posted.length).toBeGreaterThan(0);
      expect(checkedFiles).toBeGreaterThan(0);
    },
    CASE_TIMEOUT_MS,
  );
});
