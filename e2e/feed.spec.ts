// The feed against the stand-in: both scopes and their paging, views, likes, shares, deletion,
// and the reels viewer. The post composer, polls and comments are in feed-composer.spec.ts.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import { addFeedPosts } from './stand-in/feed-control';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { bodyOf, feedPage, plain, POLL, WAIT } from './support/feed-page';
import { useSignedInPage } from './support/suite-browser';
import { REQUEST_TIME_LIMIT_MS } from '../web/service/time-limit';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/feed/', import.meta.url));

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
  page.on('dialog', (dialog) => void dialog.accept());
});

const {
  openFeed,
  card,
  postCard,
  pageCount,
  toast,
  reels,
  requestsOf,
  waitForRequests,
  scrollFeedTo,
  reveal,
  positionOf,
} = feedPage(() => page, standIn);

describe('feed', () => {
  it('reads following, then "Kashf", pages to the end and passes axe in both scopes', async () => {
    await openFeed();
    await card('Chorvoqdagi dam olish').waitFor(WAIT);
    const [first] = await waitForRequests('/posts/feed/following', 'GET');
    expect(first?.query).toEqual({ limit: '24' });
    await page.getByText('Siz kuzatganlar').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);

    await page.getByRole('tab', { name: 'Kashf' }).click();
    // Sixth in the list: whether the window draws it before any scrolling depends on how tall
    // the pictures above it turn out once loaded.
    await reveal(postCard('post-reel-chimyon'));
    const [explore] = await waitForRequests('/posts/feed/explore', 'GET');
    expect(explore?.query).toEqual({ limit: '24' });
    await page.getByText('Tavlodagi ommaviy postlar').waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);

    const end = page.getByText("Lentadagi barcha postlarni ko'rdingiz");
    await expect
      .poll(async () => {
        await scrollFeedTo('end');
        return end.isVisible();
      }, POLL)
      .toBe(true);
    const pages = await requestsOf('/posts/feed/explore', 'GET');
    expect(pages.map((entry) => entry.query.cursor ?? null)).toEqual([null, '24', '48']);
  });

  it('shows compact and standard counts and four photo tiles of five @clock', async () => {
    await openFeed();
    const chorvoq = card('Chorvoqdagi dam olish');
    await chorvoq.waitFor(WAIT);
    // Compact from ten thousand on, standard below it, in the page's Uzbek number format.
    expect(await chorvoq.textContent()).toContain(`${await pageCount(12_345, true)} ta yoqtirish`);
    expect(await chorvoq.getByRole('img', { name: 'Post rasmi' }).count()).toBe(4);
    expect(await chorvoq.locator('.post-photo-more').textContent()).toBe('+1');
    const registon = card('Registon kechasi');
    expect(await registon.textContent()).toContain(`${await pageCount(9_999, false)} ta yoqtirish`);
    expect(plain(await card("Bugun Tavlo'ning yangi").textContent())).toContain(
      "Hali yoqtirish yo'q",
    );
  });

  it.each([
    ['failed', { status: 422, body: { message: 'Xato', code: 'X' } }, "Postlarni yuklab bo'lmadi"],
    [
      'empty',
      { status: 200, body: { data: { items: [], nextCursor: null, hasMore: false } } },
      'Lenta hozircha sokin',
    ],
  ])('shows the %s feed and passes axe', async (_name, answer, title) => {
    await standIn.script({ method: 'GET', path: '/posts/feed/following', ...answer });
    await openFeed();
    await page.getByText(title).waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('sends each view once, and again after a failed recording', async () => {
    await standIn.script({ method: 'POST', path: '/posts/views', status: 500 });
    await openFeed();
    await card('Chorvoqdagi dam olish').waitFor(WAIT);
    const [failed] = await waitForRequests('/posts/views', 'POST');
    const failedIds = bodyOf(failed).postIds as string[];
    expect(failedIds.length).toBeGreaterThan(0);
    // Out of view and back: the failed ones are sent again, once.
    await expect
      .poll(async () => {
        await scrollFeedTo(6000);
        await scrollFeedTo('top');
        const later = (await requestsOf('/posts/views', 'POST')).slice(1);
        return later.flatMap((entry) => bodyOf(entry).postIds as string[]);
      }, POLL)
      .toEqual(expect.arrayContaining(failedIds));
    const sent = (await requestsOf('/posts/views', 'POST'))
      .filter((entry) => entry.status === 200)
      .flatMap((entry) => bodyOf(entry).postIds as string[]);
    expect(new Set(sent).size).toBe(sent.length);
  });

  it('records no view of a post drawn below the visible part until it comes into view', async () => {
    await openFeed();
    await card('Chorvoqdagi dam olish').waitFor(WAIT);
    await waitForRequests('/posts/views', 'POST');
    // The list draws posts some way past the visible part: find one drawn wholly below it,
    // well clear of the edge.
    let below = '';
    await expect
      .poll(async () => {
        below = await page.locator('main.tavlo-feed-page').evaluate((main) => {
          const visibleBottom = Math.min(main.getBoundingClientRect().bottom, window.innerHeight);
          const posts = [...main.querySelectorAll<HTMLElement>('article.feed-post')];
          const post = posts.find(
            (entry) => entry.getBoundingClientRect().top > visibleBottom + 100,
          );
          return post?.dataset.postId ?? '';
        });
        return below;
      }, POLL)
      .not.toBe('');
    const sentBefore = (await requestsOf('/posts/views', 'POST')).length;
    const sentWith = async () =>
      (await requestsOf('/posts/views', 'POST')).flatMap((entry, index) =>
        (bodyOf(entry).postIds as string[]).includes(below) ? [index] : [],
      );
    expect(await sentWith()).toEqual([]);

    // The observer reports after the frame that saw the change, in a task of its own.
    const observed = () =>
      page.evaluate(
        () =>
          new Promise<void>((resolve) => {
            requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)));
          }),
      );
    // Brought into view, it is sent then, once: out of view and back again sends it no more.
    const sent = watchRequests(page);
    await expect
      .poll(async () => {
        await postCard(below).scrollIntoViewIfNeeded();
        return (await sentWith()).length;
      }, POLL)
      .toBeGreaterThanOrEqual(1);
    const index = await expectExactlyOne(sentWith, async () => {
      await scrollFeedTo('top');
      await observed();
      await postCard(below).scrollIntoViewIfNeeded();
      await observed();
      await sent.settled('/posts/views');
    });
    expect(index).toBeGreaterThanOrEqual(sentBefore);
  });

  it('likes, unlikes and reports a failed like @clock', async () => {
    await openFeed();
    const post = card("Bugun Tavlo'ning yangi");
    await post.getByRole('button', { name: 'Yoqtirish' }).click();
    await post.getByRole('button', { name: 'Yoqdi' }).waitFor(WAIT);
    await expect
      .poll(async () => plain(await post.textContent()), POLL)
      .toContain('1 ta yoqtirish');
    await post.getByRole('button', { name: 'Yoqdi' }).click();
    await post.getByRole('button', { name: 'Yoqtirish' }).waitFor(WAIT);
    await standIn.script({ method: 'POST', path: '/posts/*/like', status: 500 });
    await post.getByRole('button', { name: 'Yoqtirish' }).click();
    await toast("Yoqtirish holatini yangilab bo'lmadi").waitFor(WAIT);
    expect(await post.getByRole('button', { name: 'Yoqtirish' }).isEnabled()).toBe(true);
  });

  it('shares with the body copied, and without a body only records it @clock', async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await openFeed();
    await card("Bugun Tavlo'ning yangi").getByRole('button', { name: 'Ulashish' }).click();
    await toast('Post matni nusxalandi').waitFor(WAIT);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
      "Bugun Tavlo'ning yangi lentasini sinab ko'ryapman. Fikrlaringizni yozing!",
    );
    await page.evaluate(() => navigator.clipboard.writeText('oldin'));
    await page.getByRole('tab', { name: 'Kashf' }).click();
    const silent = await reveal(postCard('post-reel-chimyon'));
    const sent = watchRequests(page);
    await silent.getByRole('button', { name: 'Ulashish', exact: true }).click();
    await toast('Ulashish qayd etildi').waitFor(WAIT);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('oldin');
    // A second share sent beside the first would still be on its way when the toast shows.
    await expectExactlyOne(
      () => requestsOf('/posts/post-reel-chimyon/share', 'POST'),
      () => sent.settled('/posts/post-reel-chimyon/share'),
    );
  });

  it("deletes the author's own post and shows others only the menu's title @clock", async () => {
    await openFeed();
    const other = card('Chorvoqdagi dam olish');
    await other.getByRole('button', { name: 'Post amallari' }).click();
    const menu = page.getByRole('menu', { name: 'Post amallari' });
    await menu.waitFor(WAIT);
    expect(await menu.getByRole('menuitem', { name: "Postni o'chirish" }).count()).toBe(0);
    expect(await menu.textContent()).toBe('Post amallari');
    await page.keyboard.press('Escape');

    const own = card("Bugun Tavlo'ning yangi");
    await own.getByRole('button', { name: 'Post amallari' }).click();
    const sent = watchRequests(page);
    await page.getByRole('menuitem', { name: "Postni o'chirish" }).click();
    await toast("Post o'chirildi").waitFor(WAIT);
    await own.waitFor({ state: 'detached', ...WAIT });
    await expectExactlyOne(
      () => requestsOf('/posts/post-aziz-matn', 'DELETE'),
      () => sent.settled('/posts/post-aziz-matn'),
    );
  });

  it('finishes a delete whose answer came after the time limit when it is pressed again', async () => {
    await openFeed();
    const own = card("Bugun Tavlo'ning yangi");
    await own.waitFor(WAIT);
    // The page's own timers, moved on by the test: the limit passes without waiting it out.
    await page.clock.install();
    // The stand-in deletes the post only after the page has given up on the answer.
    const heldMs = 4_000;
    await standIn.script({ method: 'DELETE', path: '/posts/*', delayMs: heldMs });
    await own.getByRole('button', { name: 'Post amallari' }).click();
    await page.getByRole('menuitem', { name: "Postni o'chirish" }).click();
    await waitForRequests('/posts/post-aziz-matn', 'DELETE');
    await page.clock.fastForward(REQUEST_TIME_LIMIT_MS);
    await toast("Postni o'chirib bo'lmadi").waitFor(WAIT);
    // The held request is carried out: the post is gone at the service, the card still shown.
    await expect
      .poll(async () => (await requestsOf('/posts/post-aziz-matn', 'DELETE'))[0]?.status, {
        ...POLL,
        timeout: heldMs + 30_000,
      })
      .toBe(200);
    expect(await own.isVisible()).toBe(true);

    // Asked again, the service no longer has it: that delete is done, and the card leaves.
    await own.getByRole('button', { name: 'Post amallari' }).click();
    await page.getByRole('menuitem', { name: "Postni o'chirish" }).click();
    await toast("Post o'chirildi").waitFor(WAIT);
    await own.waitFor({ state: 'detached', ...WAIT });
    expect(
      (await requestsOf('/posts/post-aziz-matn', 'DELETE')).map((request) => request.status),
    ).toEqual([200, 404]);
  });
});

describe('reels', () => {
  it('opens a cover on its seed, moves by wheel and keys, pages ahead and plays @clock', async () => {
    await addFeedPosts(standIn.url, 30, 'VIDEO');
    await openFeed();
    await card('Registon kechasi')
      .getByRole('button', { name: /Reels'da/ })
      .click();
    const viewer = reels();
    await viewer.waitFor(WAIT);
    await expect.poll(() => positionOf(viewer), POLL).toBe('1 / 24+');
    expect(await viewer.getByText('Jasur Rahimov').count()).toBeGreaterThan(0);
    await waitForRequests('/posts/feed/following', 'GET', 2);
    expect(
      (await requestsOf('/posts/feed/following', 'GET')).some(
        (entry) => entry.query.types === 'VIDEO',
      ),
    ).toBe(true);

    // The video plays in the browser.
    await expect
      .poll(
        () =>
          viewer
            .getByLabel('Reels videosi')
            .evaluate((video) => (video as HTMLVideoElement).currentTime),
        POLL,
      )
      .toBeGreaterThan(0);

    // Small wheel deltas do nothing; a flick of large ones moves once.
    const stage = viewer.locator('.reels-stage');
    await stage.evaluate((element) => {
      for (const deltaY of [5, 12, 23]) {
        element.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true }));
      }
    });
    expect(await positionOf(viewer)).toBe('1 / 24+');
    await stage.evaluate((element) => {
      for (const deltaY of [120, 120, 120]) {
        element.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true }));
      }
    });
    await expect.poll(() => positionOf(viewer), POLL).toBe('2 / 24+');

    // Arrow Down in the comment field stays in the field.
    await viewer.getByRole('button', { name: 'Video izohlari' }).click();
    const field = viewer.getByRole('textbox', { name: 'Izoh yozing' });
    await expect
      .poll(() => field.evaluate((input) => input === document.activeElement), POLL)
      .toBe(true);
    await page.keyboard.press('ArrowDown');
    expect(await positionOf(viewer)).toBe('2 / 24+');
    expect(await blockingViolations(page)).toEqual([]);
    await viewer.getByRole('button', { name: 'Izohlarni yopish' }).click();

    // Keys move; within two of the end the next page is asked for, and the seed never repeats.
    await viewer.getByRole('button', { name: 'Keyingi video' }).focus();
    for (let step = 0; step < 21; step += 1) await page.keyboard.press('ArrowDown');
    await expect.poll(() => positionOf(viewer), POLL).toBe('23 / 34');
    const cursors = (await requestsOf('/posts/feed/following', 'GET'))
      .filter((entry) => entry.query.types === 'VIDEO')
      .map((entry) => entry.query.cursor ?? null);
    expect(cursors).toEqual([null, '24']);
  });

  it('closes in the Escape order: drawer, caption, viewer @clock', async () => {
    await openFeed();
    await card('Registon kechasi')
      .getByRole('button', { name: /Reels'da/ })
      .click();
    const viewer = reels();
    await viewer.waitFor(WAIT);
    await viewer.getByRole('button', { name: "To'liq matn" }).click();
    await viewer.getByRole('region', { name: 'Video matni' }).waitFor(WAIT);
    await viewer.getByRole('button', { name: 'Video izohlari' }).click();
    const drawer = viewer.getByRole('complementary', { name: 'Video izohlari' });
    await drawer.waitFor(WAIT);

    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached', ...WAIT });
    expect(await viewer.getByRole('region', { name: 'Video matni' }).count()).toBe(1);
    await page.keyboard.press('Escape');
    await viewer.getByRole('button', { name: "To'liq matn" }).waitFor(WAIT);
    expect(await viewer.isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached', ...WAIT });
  });
});
