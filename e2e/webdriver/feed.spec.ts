// The feed in the real window: the seeded posts draw, a like reaches the service, and a reel
// opens from its cover on its video.
import { describe, expect, it } from 'vitest';
import { RAIL } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

describe('feed page', () => {
  it('draws the posts, likes one and opens a reel @clock', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const { page, session } = { page: app.page, session: app.page.session };

    await page.clickButton('Lenta', RAIL);
    await page.waitFor('.tavlo-feed-page h1', 'Lenta');
    await page.waitFor('article.feed-post');
    await page.screenshot('feed');

    await page.clickWithText('article.feed-post .feed-post-action', 'Yoqtirish');
    await page.waitForValue(
      'the liked post',
      'return document.querySelector(\'article.feed-post .feed-post-action[aria-pressed="true"]\') !== null',
      true,
    );
    // The like itself, waited for at the service rather than read from its log once.
    const likes = await standIn().waitForRequests(
      '/posts/',
      (request) => request.method === 'POST' && request.path.endsWith('/like'),
    );
    expect(likes.length).toBeGreaterThan(0);

    const cover = await page.waitFor('.post-video-cover');
    await session.click(cover);
    await page.waitFor('dialog.reels-viewer[open]');
    await page.waitForValue(
      'the seed first',
      "return document.querySelector('dialog.reels-viewer .reels-position')?.textContent.startsWith('1 / ') === true",
      true,
    );
    await page.waitFor('dialog.reels-viewer video[aria-label="Reels videosi"]');
    // Counted once the reels viewer is open, long after the like was answered.
    const allLikes = (await standIn().requests('/posts/')).filter(
      (request) => request.method === 'POST' && request.path.endsWith('/like'),
    );
    expect(allLikes).toHaveLength(1);
    await page.screenshot('feed-reel');
  });
});
