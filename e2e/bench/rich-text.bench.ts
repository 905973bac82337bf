// Benchmark: typing into an editor that holds the largest message allowed (4,096 units, 60
// blocks, 200 marks) and drawing 30 such messages, in headless Chromium on the rich-text test
// page with React's production build. Prints the longest main-thread task of each and fails when
// typing or drawing row by row (as the virtualised timeline mounts rows) passes 50 ms.
//   node --import tsx e2e/bench/rich-text.bench.ts
import { FORMAT_BLOCKS_MAX, FORMAT_ENTITIES_MAX, FORMAT_RANGE_MAX } from '../../web/service/types';
import type { MessageFormat } from '../../web/service/types';
import type { RichTextOnPage } from '../pages/rich-text';
import { launchBrowser } from '../support/browser';
import {
  describeLongTasks,
  LONG_TASK_MS,
  takeLongTasks,
  watchLongTasks,
} from '../support/long-tasks';
import { serveTestPages } from '../support/pages';

const TYPED = 'Salom, bu sinov matni. '.repeat(3);
const MESSAGES_DRAWN = 30;
const BLOCK_TYPES = ['paragraph', 'heading2', 'bullet', 'ordered', 'quote', 'code'];
const MARK_TYPES = ['bold', 'italic', 'underline', 'strike', 'mono', 'spoiler'];

/** The largest message: 60 blocks filling 4,096 units, 200 marks spread over them. */
function largestMessage(): { body: string; format: MessageFormat } {
  const blockLength = Math.floor((FORMAT_RANGE_MAX - (FORMAT_BLOCKS_MAX - 1)) / FORMAT_BLOCKS_MAX);
  const words = 'tavlo xabar https://tavlo.uz matn ';
  const blocks: MessageFormat['blocks'] = [];
  let body = '';
  for (let i = 0; i < FORMAT_BLOCKS_MAX; i += 1) {
    if (i > 0) body += '\n';
    const last = i === FORMAT_BLOCKS_MAX - 1;
    const length = last ? FORMAT_RANGE_MAX - body.length : blockLength;
    blocks.push({
      type: BLOCK_TYPES[i % BLOCK_TYPES.length] ?? 'paragraph',
      offset: body.length,
      length,
    });
    body += words.repeat(Math.ceil(length / words.length)).slice(0, length);
  }
  const step = Math.floor(body.length / FORMAT_ENTITIES_MAX);
  const entities = Array.from({ length: FORMAT_ENTITIES_MAX }, (_, i) => ({
    type: MARK_TYPES[i % MARK_TYPES.length] ?? 'bold',
    offset: i * step,
    length: Math.max(1, step - 3),
  }));
  return { body, format: { blocks, entities } };
}

async function main(): Promise<void> {
  const message = largestMessage();
  if (message.body.length !== FORMAT_RANGE_MAX)
    throw new Error(`body of ${message.body.length} units`);
  const pages = await serveTestPages('http://127.0.0.1:9', { production: true });
  const browser = await launchBrowser();
  let over = false;
  try {
    const page = await browser.newPage();
    // The test page is compiled on first load; a loaded machine takes its time.
    await page.goto(`${pages.url}/rich-text.html`, { timeout: 180_000 });
    await page.waitForFunction(() => window.tavloRichText);
    await watchLongTasks(page);
    const takeTasks = () => takeLongTasks(page);
    const call = (run: (richText: RichTextOnPage) => void) =>
      page.evaluate(`(${run.toString()})(window.tavloRichText)`);

    // Loading the engine is a one-off; the figures are for work on content already there.
    await call((richText) => {
      richText.mountEditor({ expanded: true });
    });
    await page.getByRole('textbox').waitFor();
    await page.evaluate((given) => {
      window.tavloRichText?.mountEditor({ ...given, expanded: true });
    }, message);
    await page.getByRole('textbox').waitFor();
    await takeTasks();

    const started = Date.now();
    await page.keyboard.type(TYPED);
    const typingMs = Date.now() - started;
    const typingTasks = await takeTasks();

    // The timeline is virtualised: rows mount as they scroll into view, a few per frame.
    await page.evaluate(() => {
      window.tavloRichText?.drawMessages([]);
    });
    await takeTasks();
    const rowsStarted = Date.now();
    for (let row = 0; row < MESSAGES_DRAWN; row += 1) {
      await page.evaluate(async (given) => {
        window.tavloRichText?.appendMessages([given]);
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      }, message);
    }
    await page
      .locator('.message-rich-body')
      .nth(MESSAGES_DRAWN - 1)
      .waitFor();
    const rowsMs = Date.now() - rowsStarted;
    const rowTasks = await takeTasks();

    // All in one render: more than the timeline ever mounts at once, shown for comparison.
    const drawStarted = Date.now();
    await page.evaluate(
      ([given, count]) => {
        window.tavloRichText?.drawMessages(Array.from({ length: count }, () => given));
      },
      [message, MESSAGES_DRAWN] as const,
    );
    await page
      .locator('.message-rich-body')
      .nth(MESSAGES_DRAWN - 1)
      .waitFor();
    const drawMs = Date.now() - drawStarted;
    const drawTasks = await takeTasks();

    for (const [name, tasks, wall, bound] of [
      [`typing ${TYPED.length} characters into the largest message`, typingTasks, typingMs, true],
      [`drawing ${MESSAGES_DRAWN} largest messages row by row`, rowTasks, rowsMs, true],
      [`drawing ${MESSAGES_DRAWN} largest messages in one render`, drawTasks, drawMs, false],
    ] as const) {
      over ||= bound && tasks.longest > LONG_TASK_MS;
      console.log(describeLongTasks(name, wall, tasks, bound));
    }
  } finally {
    await browser.close();
    await pages.close();
  }
  if (over) process.exit(1);
}

await main();
