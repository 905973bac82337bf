// Media and cards in the real window: "Oila" holds the demo's album, voice message, document and
// shared listing a few rows above where it opens, and a picture sent now as a data: URL. The
// shell's content-security policy admits media only over https, blob: and data:, so the demo's
// pictures on the stand-in's http host end in the reload fallback, while the inline one is drawn.
import { describe, expect, it } from 'vitest';
import { timelineControl } from '../support/timeline-control';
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
 * Finds `selector` in the list, stepping up from the newest rows until it is mounted, brings it to
 * the middle of the view and returns `read` of it (a script expression over `element`), all in one
 * script: the list may draw a row anew between two calls, which leaves a held reference stale. At
 * the top it starts again from the newest: on a busy machine a row's content may be drawn only
 * after the steps went past it. A `read` of null looks again.
 */
function findUpward(page: Page, selector: string, read = 'element'): Promise<unknown> {
  return waitUntil(`${selector} in the timeline`, async () => {
    const value: unknown = await page.session.execute(
      `const element = document.querySelector(arguments[0] + ' ' + arguments[1]);
       if (element !== null) {
         element.scrollIntoView({ block: 'center' });
         return { found: ${read} };
       }
       const scroller = document.querySelector(arguments[0]);
       if (scroller !== null) {
         scroller.scrollTop =
           scroller.scrollTop === 0 ? scroller.scrollHeight : Math.max(0, scroller.scrollTop - arguments[2]);
       }
       return null;`,
      LIST,
      selector,
      STEP_UP_PX,
    );
    return value === null ? null : (value as { found: unknown }).found;
  });
}

describe('media and cards in the timeline', () => {
  it('draws a picture, the album fallback, a voice player, a document and a shared listing @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const page = app.page;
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

    // The inline picture, newest in the list, drawn from its bytes. It loads only once in view
    // (lazily), and the list may still take itself to where it opens after the first look, so it
    // is brought into view on every look until it has loaded.
    await findUpward(
      page,
      'img[src^="data:image/png"]',
      `(element.classList.contains('is-loaded') && element.complete && element.naturalWidth > 0) ||
       null`,
    );

    // The shared listing with its title and price.
    expect(await findUpward(page, '.listing-message-card', 'element.textContent')).toContain(
      'Bolalar velosipedi',
    );

    // The document, a link to its file.
    const documentLink = await findUpward(
      page,
      'a.document-attachment',
      '[element.textContent, element.getAttribute("href")]',
    );
    expect(documentLink).toEqual([
      expect.stringContaining('Biriktirilgan fayl'),
      expect.stringMatching(/\/hujjat\.pdf(\?|$)/),
    ]);

    // The voice player with its waveform; its http recording is refused, so it offers a reload.
    expect(
      await findUpward(
        page,
        'article.voice-player',
        '[element.getAttribute("aria-label"), element.querySelectorAll(".voice-player-bars span").length]',
      ),
    ).toEqual(['Ovozli xabar', 48]);
    await findUpward(page, 'article.voice-player .voice-player-retry');

    // The album of five: four tiles, "+1", each ending in the reload fallback.
    const album = '.message-image-grid[aria-label="5 ta rasm"]';
    expect(await findUpward(page, `${album} .message-image-more`, 'element.textContent')).toBe(
      '+1',
    );
    for (const place of ['1/5', '2/5', '3/5', '4/5']) {
      await findUpward(
        page,
        `${album} button.message-image-tile[aria-label="Rasmni qayta yuklash ${place}"]`,
      );
    }
    await page.screenshot('media-in-timeline');
  });
});
