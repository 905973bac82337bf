// Media and cards in the real window: "Oila" holds the demo's album, voice message, document and
// shared listing a few rows above where it opens, and a picture sent now as a data: URL. The
// shell's content-security policy admits media only over https, blob: and data:, so the demo's
// pictures on the stand-in's http host end in the reload fallback, while the inline one is drawn.
import { describe, expect, it } from 'vitest';
import { timelineControl } from '../support/timeline-control';
import type { ElementReference } from './client';
import { waitUntil, type Page } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const LIST = '.message-virtuoso';
/** An 8×6 picture, inline, so the shell's policy lets the page draw it. */
const INLINE_PICTURE =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAGCAIAAABxZ0isAAAAEUlEQVR4nGPQyDuBFTEMpAQAHZNBoR9hETUAAAAASUVORK5CYII=';
/** How far each step up moves the list: well under its height, so no row is stepped over. */
const STEP_UP_PX = 250;

/**
 * Finds `selector` in the list, stepping up from the newest rows until it is mounted, and brings
 * it to the middle of the view. At the top it starts again from the newest: on a busy machine a
 * row's content may be drawn only after the steps went past it.
 */
async function findUpward(page: Page, selector: string): Promise<ElementReference> {
  const found = await waitUntil(`${selector} in the timeline`, async () => {
    const element = await page.session.find(`${LIST} ${selector}`);
    if (element !== null) return element;
    await page.session.execute(
      `const scroller = document.querySelector(arguments[0]);
       if (scroller === null) return;
       scroller.scrollTop =
         scroller.scrollTop === 0 ? scroller.scrollHeight : Math.max(0, scroller.scrollTop - arguments[1]);`,
      LIST,
      STEP_UP_PX,
    );
    return null;
  });
  await page.session.execute(`arguments[0].scrollIntoView({ block: 'center' });`, found);
  return found;
}

describe('media and cards in the timeline', () => {
  it('draws a picture, the album fallback, a voice player, a document and a shared listing @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };
    await timelineControl(standIn().url).cardMessage(
      'c-oila',
      {
        type: 'IMAGE',
        attachments: [
          {
            id: 'webdriver-inline-picture',
            kind: 'IMAGE',
            url: INLINE_PICTURE,
            thumbUrl: null,
            mimeType: 'image/png',
            width: 640,
            height: 480,
            durationMs: null,
          },
        ],
      },
      { body: 'Yangi rasm', userId: 'u-malika' },
    );

    await page.clickWithText('button.conversation-row .conversation-row-title', 'Oila');
    await page.waitFor('#conversation-heading', 'Oila');

    // The inline picture, newest in the list, drawn from its bytes.
    await findUpward(page, 'img[src^="data:image/png"]');
    const picture = await page.waitFor(`${LIST} img.is-loaded[src^="data:image/png"]`);
    expect(
      await session.execute(
        'return arguments[0].naturalWidth > 0 && arguments[0].complete;',
        picture,
      ),
    ).toBe(true);

    // The shared listing with its title and price.
    const listing = await findUpward(page, '.listing-message-card');
    expect(await session.execute('return arguments[0].textContent;', listing)).toContain(
      'Bolalar velosipedi',
    );

    // The document, a link to its file.
    const document = await findUpward(page, 'a.document-attachment');
    const documentLink = await session.execute(
      'return [arguments[0].textContent, arguments[0].getAttribute("href")];',
      document,
    );
    expect(documentLink).toEqual([
      expect.stringContaining('Biriktirilgan fayl'),
      expect.stringMatching(/\/hujjat\.pdf(\?|$)/),
    ]);

    // The voice player with its waveform; its http recording is refused, so it offers a reload.
    const voice = await findUpward(page, 'article.voice-player');
    expect(await session.execute('return arguments[0].getAttribute("aria-label");', voice)).toBe(
      'Ovozli xabar',
    );
    expect(
      await session.execute(
        'return arguments[0].querySelectorAll(".voice-player-bars span").length;',
        voice,
      ),
    ).toBe(48);
    await page.waitFor(`${LIST} article.voice-player .voice-player-retry`);

    // The album of five: four tiles, "+1", each ending in the reload fallback.
    await findUpward(page, '.message-image-grid[aria-label="5 ta rasm"]');
    await page.waitForText(`${LIST} .message-image-more`, '+1');
    for (const place of ['1/5', '2/5', '3/5', '4/5']) {
      await page.waitFor(`${LIST} button.message-image-tile`, `Rasmni qayta yuklash ${place}`);
    }
    await page.screenshot('media-in-timeline');
  });
});
