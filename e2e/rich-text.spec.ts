// Formatted message bodies in Chromium, mounted on a test page against the stand-in: the editor's
// round trip and the format it reports, the safety of drawn bodies and pasted markup, the
// emoji-only size, and an accessibility scan. The editor's own behaviour is in
// rich-text-editor.spec.ts.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ROUND_TRIP_CASES } from '../web/conversation/rich-text/round-trip-cases.test-support';
import type { FormattedBody } from '../web/conversation';
import type { MessageFormat } from '../web/service/types';
import type { DrawnMessage } from './pages/rich-text';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { POLL_WAIT, useRichTextPage } from './support/rich-text-page';

const standIn = standInFromEnvironment();

let page: Page;
const { openPage, closePage, onPage, mountEditor, lastChange, normalize, drawnHtml, touch } =
  useRichTextPage(standIn, (opened) => {
    page = opened;
  });

describe('round trip through the editor', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  // The starter kit keeps a paragraph after a last block of another kind: the report ends in its
  // line feed, which the clean-up before sending takes away. Compared after that clean-up.
  it.each(ROUND_TRIP_CASES)('$name', async ({ body, format, back, drawnSame = true, second }) => {
    const expected = back ?? { body, format };
    const first = await touch(await mountEditor({ body, format, expanded: true }));
    expect(await normalize(first)).toEqual(await normalize(expected));
    if (drawnSame) expect(await drawnHtml(first)).toBe(await drawnHtml({ body, format }));

    const again = await touch(await mountEditor({ ...first, expanded: true }));
    expect(await normalize(again)).toEqual(await normalize(second ?? first));
  });

  it('starts a message with a spoiler with all its text and its other marks', async () => {
    const editable = await mountEditor({
      body: 'sir bu yerda',
      format: {
        blocks: [],
        entities: [
          { type: 'bold', offset: 0, length: 3 },
          { type: 'spoiler', offset: 4, length: 8 },
        ],
      },
      expanded: true,
    });
    await expect.poll(() => editable.textContent(), POLL_WAIT).toBe('sir bu yerda');
    expect(await editable.locator('strong').textContent()).toBe('sir');
  });
});

describe('safety', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  it('draws markup in a body as text', async () => {
    const body = '<img src=x onerror="window.hacked=1"><script>window.hacked=2</script>';
    await onPage((richText, given) => {
      richText.drawMessages([{ body: given, format: null }]);
    }, body);
    const drawn = page.locator('.message-rich-body');
    await expect.poll(() => drawn.textContent(), POLL_WAIT).toBe(body);
    expect(await drawn.locator('img, script').count()).toBe(0);
    expect(await page.evaluate(() => (window as { hacked?: number }).hacked)).toBeUndefined();
  });

  it('draws no link of a scheme other than http or https', async () => {
    const bodies = [
      'javascript:alert(1) JAVASCRIPT://x data:text/html,<b>x</b> vbscript:x',
      'mailto:ali@tavlo.uz tel:+998901234567 file:///etc/passwd http:// https://',
      'HTTPS://TAVLO.UZ va (https://tavlo.uz/a). https://a.uz/<b>',
      'xjavascript:https://a.uz "https://a.uz/\'x\'"',
    ];
    await onPage((richText, given) => {
      richText.drawMessages(given.map((body) => ({ body, format: null })));
    }, bodies);
    const hrefs = await page
      .locator('a')
      .evaluateAll((links) => links.map((link) => (link as HTMLAnchorElement).href));
    expect(hrefs.length).toBeGreaterThan(0);
    for (const href of hrefs) expect(new URL(href).protocol).toMatch(/^https?:$/);
  });

  it('keeps no script link from pasted markup', async () => {
    const editable = await mountEditor({ expanded: true });
    await editable.evaluate((element) => {
      const data = new DataTransfer();
      data.setData(
        'text/html',
        '<p><a href="javascript:alert(1)">bosing</a> va <a href="https://tavlo.uz">tavlo</a></p>',
      );
      data.setData('text/plain', 'bosing va tavlo');
      element.dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
      );
    });
    await expect.poll(() => editable.textContent(), POLL_WAIT).toContain('bosing va tavlo');
    expect(
      await editable
        .locator('a[href]')
        .evaluateAll((links) => links.map((link) => link.getAttribute('href'))),
    ).toEqual(['https://tavlo.uz']);
    // A link shown while editing is no entity of the message.
    expect((await lastChange())?.format).toBeNull();
  });
});

describe('reported format', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  it.each<[string, string[], FormattedBody]>([
    [
      'a heading typed with three number signs is heading2',
      ['### Sarlavha'],
      {
        body: 'Sarlavha',
        format: { blocks: [{ type: 'heading2', offset: 0, length: 8 }], entities: [] },
      },
    ],
    [
      'one number sign is heading1',
      ['# Katta'],
      {
        body: 'Katta',
        format: { blocks: [{ type: 'heading1', offset: 0, length: 5 }], entities: [] },
      },
    ],
    [
      'a dash starts a bullet list',
      ['- olma', 'Enter', 'nok'],
      {
        body: 'olma\nnok',
        format: {
          blocks: [
            { type: 'bullet', offset: 0, length: 4 },
            { type: 'bullet', offset: 5, length: 3 },
          ],
          entities: [],
        },
      },
    ],
    [
      '"1." starts an ordered list',
      ['1. bir'],
      {
        body: 'bir',
        format: { blocks: [{ type: 'ordered', offset: 0, length: 3 }], entities: [] },
      },
    ],
    [
      'a greater-than sign starts a quote',
      ['> iqtibos'],
      {
        body: 'iqtibos',
        format: { blocks: [{ type: 'quote', offset: 0, length: 7 }], entities: [] },
      },
    ],
    [
      'three backticks start a code block',
      ['``` ', 'a = 1'],
      {
        body: 'a = 1',
        format: { blocks: [{ type: 'code', offset: 0, length: 5 }], entities: [] },
      },
    ],
    [
      'a typed link is no entity',
      ['https://tavlo.uz '],
      { body: 'https://tavlo.uz ', format: null },
    ],
    [
      'bold typed with its key',
      ['a ', 'Control+b', 'qalin'],
      {
        body: 'a qalin',
        format: {
          blocks: [{ type: 'paragraph', offset: 0, length: 7 }],
          entities: [{ type: 'bold', offset: 2, length: 5 }],
        },
      },
    ],
  ])('%s', async (_name, steps, expected) => {
    await mountEditor({ expanded: true });
    for (const step of steps) {
      if (/^(Enter|Control\+\w)$/.test(step)) await page.keyboard.press(step);
      else await page.keyboard.type(step);
    }
    const reported = await lastChange();
    if (!reported) throw new Error('no change reported');
    expect(await normalize(reported)).toEqual(await normalize(expected));
  });
});

describe('drawn messages', () => {
  beforeAll(async () => {
    await openPage();
  });
  afterAll(closePage);

  const spoilerMessage: DrawnMessage = {
    body: 'Javob: kalit 1234',
    format: {
      blocks: [{ type: 'quote', offset: 0, length: 17 }],
      entities: [{ type: 'spoiler', offset: 7, length: 10 }],
    } satisfies MessageFormat,
  };

  it('covers a spoiler until it is pressed', async () => {
    await onPage((richText, message) => {
      richText.drawMessages([message]);
    }, spoilerMessage);
    const cover = page.getByRole('button', { name: "Yashirilgan matnni ko'rsatish" });
    expect(await cover.evaluate((element) => getComputedStyle(element).color)).toBe(
      'rgba(0, 0, 0, 0)',
    );
    await cover.click();
    expect(await cover.count()).toBe(0);
    expect(await page.locator('.message-rich-body').textContent()).toBe('Javob: kalit 1234');
  });

  it('a message with a spoiler has no serious accessibility findings', async () => {
    await onPage((richText, message) => {
      richText.drawMessages([message, { body: 'bu https://tavlo.uz', format: null }]);
    }, spoilerMessage);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it.each([
    ['three emoji', '🎉 👍🏽 🇺🇿', true],
    ['an emoji with text', '🎉 zo‘r', false],
  ])('%s: emoji bubble %s', async (_name, body, emoji) => {
    await onPage((richText, given) => {
      richText.drawMessages([{ body: given, format: null }]);
    }, body);
    const bubble = page.locator('article.message-bubble');
    expect((await bubble.getAttribute('class'))?.includes('message-bubble-emoji')).toBe(emoji);
    const size = await bubble
      .locator('.message-rich-body')
      .evaluate((element) => getComputedStyle(element).fontSize);
    if (emoji) expect(size).toBe('36px');
    else expect(size).not.toBe('36px');
  });
});
