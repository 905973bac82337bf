// The feed against the stand-in: both scopes and their paging, views, likes, shares, deletion,
// the reels viewer, the post composer with its uploads, polls and comments.
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import type { LoggedRequest } from './stand-in/control-context';
import { addFeedPosts, dropFeedPublishes, publishedPosts } from './stand-in/feed-control';
import { MEDIA_DIR } from './stand-in/media-files';
import { blockingViolations } from './support/axe';
import { openRailPage } from './support/rail-pages';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const appUrl = process.env.TAVLO_APP_URL ?? '';
const screenshots = fileURLToPath(new URL('../test-results/feed/', import.meta.url));
const WAIT = { timeout: 15_000 };
const POLL = { timeout: 15_000 };
const REVEAL = { timeout: 60_000, interval: 100 };

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
  page.on('dialog', (dialog) => void dialog.accept());
});

const plain = (text: string | null) => (text ?? '').replace(/[\u00a0\u202f]/g, ' ');

async function openFeed() {
  await page.goto(appUrl);
  await openRailPage(page, 'Lenta');
  await page.getByRole('heading', { name: 'Lenta', level: 1 }).waitFor(WAIT);
}

const card = (text: string) => page.locator('article.feed-post', { hasText: text });
const postCard = (id: string) => page.locator(`article.feed-post[data-post-id="${id}"]`);
/** The platform's Uzbek number formats, compact and standard, as the page has them. */
const pageCount = (count: number, compact: boolean) =>
  page.evaluate(
    ([n, isCompact]) =>
      new Intl.NumberFormat('uz-UZ', {
        maximumFractionDigits: 1,
        ...(isCompact ? { notation: 'compact' } : {}),
      }).format(n),
    [count, compact] as const,
  );
const toast = (text: string) => page.locator('[data-sonner-toast]', { hasText: text });
const reels = () => page.getByRole('dialog', { name: 'Reels' });
const composer = () => page.getByRole('dialog', { name: 'Post yaratish' });

async function requestsOf(path: string, method?: string): Promise<LoggedRequest[]> {
  return (await standIn.requests(path)).filter(
    (entry) => entry.path === path && (method === undefined || entry.method === method),
  );
}

async function waitForRequests(path: string, method: string, count = 1) {
  await expect
    .poll(async () => (await requestsOf(path, method)).length, POLL)
    .toBeGreaterThanOrEqual(count);
  return requestsOf(path, method);
}

function bodyOf(entry: LoggedRequest | undefined): Record<string, unknown> {
  return (entry?.body ?? {}) as Record<string, unknown>;
}

async function scrollFeedTo(position: 'end' | 'top' | number) {
  await page.locator('main.tavlo-feed-page').evaluate((main, to) => {
    main.scrollTop = to === 'end' ? main.scrollHeight : to === 'top' ? 0 : to;
  }, position);
}

/**
 * Scrolls the windowed list until the post is drawn, and brings it into view. A post far down
 * takes many steps, and a loaded machine takes its time over each.
 */
async function reveal(post: Locator): Promise<Locator> {
  await expect
    .poll(async () => {
      if ((await post.count()) > 0) {
        await post.scrollIntoViewIfNeeded();
        return post.isVisible();
      }
      await page.locator('main.tavlo-feed-page').evaluate((main) => {
        main.scrollTop += 500;
      });
      return false;
    }, REVEAL)
    .toBe(true);
  return post;
}

async function positionOf(viewer: Locator) {
  return viewer.locator('.reels-position').textContent();
}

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

  it('shows compact and standard counts and four photo tiles of five', async () => {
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

    // Brought into view, it is sent then, once.
    await expect
      .poll(async () => {
        await postCard(below).scrollIntoViewIfNeeded();
        return (await sentWith()).length;
      }, POLL)
      .toBe(1);
    const [index] = await sentWith();
    expect(index).toBeGreaterThanOrEqual(sentBefore);
  });

  it('likes, unlikes and reports a failed like', async () => {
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

  it('shares with the body copied, and without a body only records it', async () => {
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
    await silent.getByRole('button', { name: 'Ulashish', exact: true }).click();
    await toast('Ulashish qayd etildi').waitFor(WAIT);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('oldin');
    expect(await waitForRequests('/posts/post-reel-chimyon/share', 'POST')).toHaveLength(1);
  });

  it("deletes the author's own post and shows others only the menu's title", async () => {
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
    await page.getByRole('menuitem', { name: "Postni o'chirish" }).click();
    await toast("Post o'chirildi").waitFor(WAIT);
    await own.waitFor({ state: 'detached', ...WAIT });
    expect((await requestsOf('/posts/post-aziz-matn', 'DELETE')).length).toBe(1);
  });
});

describe('reels', () => {
  it('opens a cover on its seed, moves by wheel and keys, pages ahead and plays', async () => {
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

  it('closes in the Escape order: drawer, caption, viewer', async () => {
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

const FILE_INPUT = 'input[type=file]';

async function openComposer(mode?: string) {
  await openFeed();
  await page.getByRole('button', { name: 'Post yaratish' }).first().click();
  await composer().waitFor(WAIT);
  if (mode !== undefined) await composer().getByRole('button', { name: mode }).click();
}

const image = (n: number) => ({
  name: `rasm-${String(n)}.png`,
  mimeType: 'image/png',
  buffer: Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
    'base64',
  ),
});

describe('post composer', () => {
  it('passes axe in its three modes', async () => {
    await openComposer();
    expect(await blockingViolations(page)).toEqual([]);
    await composer().getByRole('button', { name: 'Rasm / video' }).click();
    expect(await blockingViolations(page)).toEqual([]);
    await composer().getByRole('button', { name: "So'rovnoma" }).click();
    expect(await blockingViolations(page)).toEqual([]);
  });

  it('keeps ten of twelve images and refuses a video beside photos or over 64 MiB', async () => {
    await openComposer('Rasm / video');
    const input = composer().locator(FILE_INPUT);
    await input.setInputFiles(Array.from({ length: 12 }, (_, n) => image(n)));
    await expect
      .poll(
        () =>
          composer()
            .getByRole('button', { name: / faylini olib tashlash$/ })
            .count(),
        POLL,
      )
      .toBe(10);
    await input.setInputFiles({
      name: 'klip.mp4',
      mimeType: 'video/mp4',
      buffer: Buffer.from('x'),
    });
    await toast("Bitta postga bitta video yoki 10 tagacha rasm qo'shing").waitFor(WAIT);
    expect(
      await composer()
        .getByRole('button', { name: / faylini olib tashlash$/ })
        .count(),
    ).toBe(10);

    await composer().getByRole('button', { name: 'Matn' }).click();
    await composer().getByRole('button', { name: 'Rasm / video' }).click();
    const folder = await mkdtemp(join(tmpdir(), 'tavlo-feed-'));
    const large = join(folder, 'katta.mp4');
    await writeFile(large, Buffer.alloc(65 * 1024 * 1024));
    await composer().locator(FILE_INPUT).setInputFiles(large);
    await toast('Video hajmi 64 MB dan oshmasligi kerak').waitFor(WAIT);
    await composer().getByRole('button', { name: 'Rasm yoki video tanlang' }).waitFor(WAIT);
  });

  it('publishes a poll with the trimmed question and options', async () => {
    await openComposer("So'rovnoma");
    const dialog = composer();
    await dialog.getByRole('textbox', { name: "So'rovnoma savoli" }).fill('  Qaysi shahar?  ');
    await dialog.getByRole('textbox', { name: '1-javob' }).fill('Xiva');
    await dialog.getByRole('textbox', { name: '2-javob' }).fill('xiva');
    await dialog.getByText('Javoblar takrorlanmasligi kerak.').waitFor(WAIT);
    expect(await dialog.getByRole('button', { name: "E'lon qilish" }).isDisabled()).toBe(true);
    await dialog.getByRole('textbox', { name: '2-javob' }).fill('Buxoro');
    await dialog.getByRole('button', { name: "Javob qo'shish" }).click();
    await dialog.getByRole('switch', { name: /Bir nechta javob/ }).check();
    await dialog.getByRole('combobox', { name: 'Davomiyligi' }).selectOption({ label: '1 kun' });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await toast("So'rovnoma e'lon qilindi").waitFor(WAIT);
    const [post] = await requestsOf('/posts', 'POST');
    expect(bodyOf(post)).toMatchObject({
      body: 'Qaysi shahar?',
      type: 'POLL',
      visibility: 'PUBLIC',
      poll: {
        options: ['Xiva', 'Buxoro'],
        allowsMultipleAnswers: true,
        isAnonymous: true,
        durationSeconds: 86_400,
      },
    });
    expect(typeof bodyOf(post).clientNonce).toBe('string');
  });

  it('deletes the uploads after a 500 and retries with the same nonce; a drop keeps them', async () => {
    await openComposer('Rasm / video');
    const dialog = composer();
    await dialog.locator(FILE_INPUT).setInputFiles([image(1), image(2)]);
    await standIn.script({ method: 'POST', path: '/posts', status: 500 });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await expect
      .poll(
        async () =>
          (await standIn.requests('/media/')).filter((entry) => entry.method === 'DELETE').length,
        POLL,
      )
      .toBe(2);
    await dialog.getByRole('button', { name: "E'lon qilish" }).waitFor(WAIT);

    await standIn.script({ method: 'POST', path: '/posts', fail: 'network' });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await expect.poll(async () => (await requestsOf('/posts', 'POST')).length, POLL).toBe(2);
    await dialog.getByRole('button', { name: "E'lon qilish" }).waitFor(WAIT);
    expect(
      (await standIn.requests('/media/')).filter((entry) => entry.method === 'DELETE').length,
    ).toBe(2);

    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await toast("Post e'lon qilindi").waitFor(WAIT);
    const nonces = (await requestsOf('/posts', 'POST')).map((entry) => bodyOf(entry).clientNonce);
    expect(nonces).toHaveLength(3);
    expect(new Set(nonces).size).toBe(1);
  });

  it('publishes one post when the answer is lost after it was stored and the user tries again', async () => {
    await dropFeedPublishes(standIn.url, 1);
    await openComposer();
    const dialog = composer();
    await dialog.getByRole('textbox', { name: 'Post matni' }).fill('Bir marta');
    const publish = dialog.getByRole('button', { name: "E'lon qilish" });
    await publish.click();
    await expect.poll(async () => (await requestsOf('/posts', 'POST')).length, POLL).toBe(1);
    await expect.poll(() => publish.isEnabled(), POLL).toBe(true);
    await publish.click();
    await toast("Post e'lon qilindi").waitFor(WAIT);
    expect((await publishedPosts(standIn.url)).map((post) => post.body)).toEqual(['Bir marta']);

    // A new composer is a new post, with a nonce of its own.
    await page.getByRole('button', { name: 'Post yaratish' }).first().click();
    await composer().getByRole('textbox', { name: 'Post matni' }).fill('Yana bir');
    await composer().getByRole('button', { name: "E'lon qilish" }).click();
    await expect
      .poll(async () => (await publishedPosts(standIn.url)).map((post) => post.body), POLL)
      .toEqual(['Bir marta', 'Yana bir']);
    const nonces = (await requestsOf('/posts', 'POST')).map((entry) => bodyOf(entry).clientNonce);
    expect(nonces).toHaveLength(3);
    expect(nonces[1]).toBe(nonces[0]);
    expect(nonces[2]).not.toBe(nonces[0]);
  });

  it('puts the video as video/mp4 without Authorization, and deletes the asset when the put fails', async () => {
    await openComposer('Rasm / video');
    const dialog = composer();
    const clip = join(MEDIA_DIR, 'clip.mp4');
    await dialog.locator(FILE_INPUT).setInputFiles(clip);
    await standIn.script({ method: 'PUT', path: '/storage/video-uploads/*', status: 403 });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await toast('Video yuklanmadi (403)').waitFor(WAIT);
    const [put] = await standIn.requests('/storage/video-uploads/');
    expect(put?.headers.contentType).toBe('video/mp4');
    expect(put?.headers.authorization).toBeNull();
    const assetId = put?.path.split('/').pop() ?? '';
    await expect
      .poll(async () => (await requestsOf(`/media/${assetId}`, 'DELETE')).length, POLL)
      .toBe(1);

    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await toast("Post e'lon qilindi").waitFor(WAIT);
    const [post] = await requestsOf('/posts', 'POST');
    expect(bodyOf(post)).toMatchObject({ type: 'VIDEO' });
  });
});

describe('polls and comments', () => {
  it('votes, shows the results, opens the voters and passes axe', async () => {
    await openFeed();
    const post = await reveal(postCard('post-poll-taom'));
    const poll = post.getByRole('region', { name: "So'rovnoma" });
    await expect
      .poll(async () => plain(await poll.textContent()), POLL)
      .toContain("Ochiq so'rovnoma");
    expect(plain(await poll.textContent())).toContain('3 kun qoldi');
    expect(await blockingViolations(page)).toEqual([]);
    await poll.getByRole('button', { name: 'Manti' }).click();
    await expect.poll(async () => plain(await poll.textContent()), POLL).toContain('11 ovoz');
    expect(plain(await poll.textContent())).toContain('30 kishi ovoz berdi');
    expect(await blockingViolations(page)).toEqual([]);
    // The results may show before the vote has reached the service.
    const [vote] = await waitForRequests('/posts/post-poll-taom/poll/vote', 'POST');
    expect(bodyOf(vote)).toEqual({ optionIds: ['opt-manti'] });

    await poll.getByRole('button', { name: 'Ovoz berganlar' }).click();
    const voters = page.getByRole('dialog', { name: 'Ovoz berganlar' });
    await voters.getByText('Aziz Karimov').waitFor(WAIT);
    expect(await voters.getByRole('button', { name: /Manti/ }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    expect(await blockingViolations(page)).toEqual([]);
    await voters.getByRole('button', { name: /Sho'rva/ }).click();
    await voters.getByText('Bu javobni hali hech kim tanlamagan').waitFor(WAIT);
  });

  it('offers a retry when the voters fail, and keeps those shown when the next page fails', async () => {
    await openFeed();
    const post = await reveal(postCard('post-poll-taom'));
    const poll = post.getByRole('region', { name: "So'rovnoma" });
    await poll.getByRole('button', { name: 'Manti' }).click();
    const showVoters = poll.getByRole('button', { name: 'Ovoz berganlar' });
    await showVoters.waitFor(WAIT);
    const path = '/posts/post-poll-taom/poll/voters';
    // A 500 is tried three times before the page shows it.
    const failure = { method: 'GET', path, status: 500, body: { message: 'Xatolik' }, times: 3 };
    await standIn.script(failure);
    await showVoters.click();
    const voters = page.getByRole('dialog', { name: 'Ovoz berganlar' });
    const failed = voters
      .getByRole('alert')
      .filter({ hasText: "Ovoz berganlarni yuklab bo'lmadi" });
    await failed.waitFor(WAIT);
    expect(await blockingViolations(page)).toEqual([]);

    // A full page with more to come, then a next page that fails once.
    const voter = (n: number) => ({
      id: `u-ovoz-${String(n)}`,
      username: `ovoz${String(n)}`,
      displayName: `Ovoz beruvchi ${String(n)}`,
      avatarUrl: null,
      avatarThumbUrl: null,
      isVerified: false,
      isOfficial: false,
      isSelf: false,
      votedAt: new Date(Date.now() - n * 60_000).toISOString(),
    });
    const items = Array.from({ length: 30 }, (_, index) => voter(index + 1));
    await standIn.script({
      method: 'GET',
      path,
      status: 200,
      body: { data: { items, nextCursor: '30', hasMore: true } },
    });
    await standIn.script(failure);
    await failed.getByRole('button', { name: 'Qayta urinish' }).click();
    await voters.getByText('Ovoz beruvchi 30', { exact: true }).waitFor(WAIT);
    const more = voters.getByRole('button', { name: "Ko'proq ko'rsatish" });
    await more.click();
    const moreFailed = voters.getByText("Keyingi ovozlar yuklanmadi. Qayta urinib ko'ring.");
    await moreFailed.waitFor(WAIT);
    expect(await voters.locator('.poll-voter').count()).toBe(30);

    // The stand-in's own next page is the last.
    await more.click();
    await more.waitFor({ state: 'detached', ...WAIT });
    await moreFailed.waitFor({ state: 'detached', ...WAIT });
    expect(await voters.locator('.poll-voter').count()).toBeGreaterThanOrEqual(30);
    const asked = (await requestsOf(path, 'GET')).map((entry) => entry.query.cursor ?? null);
    expect(asked).toEqual([null, null, null, null, '30', '30', '30', '30']);
  });

  it('keeps the comment draft across reopening and shares it with the reels drawer', async () => {
    await openFeed();
    const post = await reveal(postCard('post-reel-registon'));
    const toggle = post.getByRole('button', { name: 'Izoh', exact: true });
    await toggle.click();
    await post.getByText('Birinchi izohni yozing.').waitFor(WAIT);
    const field = post.getByRole('textbox', { name: 'Izoh yozing' });
    await field.fill('Ajoyib manzara');
    await toggle.click();
    await field.waitFor({ state: 'detached', ...WAIT });
    await toggle.click();
    expect(await field.inputValue()).toBe('Ajoyib manzara');

    await post.getByRole('button', { name: /Reels'da/ }).click();
    const viewer = reels();
    await viewer.getByRole('button', { name: 'Video izohlari' }).click();
    const drawerField = viewer.getByRole('textbox', { name: 'Izoh yozing' });
    expect(await drawerField.inputValue()).toBe('Ajoyib manzara');

    await standIn.script({
      method: 'POST',
      path: '/posts/post-reel-registon/comments',
      status: 500,
    });
    await viewer.getByRole('button', { name: 'Izohni yuborish' }).click();
    await viewer.getByText("Izohni yuborib bo'lmadi. Qayta urinib ko'ring.").waitFor(WAIT);
    expect(await drawerField.inputValue()).toBe('Ajoyib manzara');

    // Typed while the send runs (held long enough for a loaded machine to type in it): the new
    // text stays after it succeeds.
    const sendMs = 10_000;
    await standIn.script({
      method: 'POST',
      path: '/posts/post-reel-registon/comments',
      delayMs: sendMs,
    });
    await viewer.getByRole('button', { name: 'Izohni yuborish' }).click();
    await viewer.getByText('Izoh yuborilmoqda…').waitFor(WAIT);
    await drawerField.fill('Yana bir fikr');
    expect(await viewer.getByText('Izoh yuborilmoqda…').count()).toBe(1);
    await viewer
      .locator('.post-comment', { hasText: 'Ajoyib manzara' })
      .waitFor({ timeout: sendMs + WAIT.timeout });
    expect(await drawerField.inputValue()).toBe('Yana bir fikr');

    await drawerField.fill('   ');
    expect(
      await viewer.getByRole('button', { name: 'Izohni yuborish' }).getAttribute('aria-disabled'),
    ).toBe('true');
    await drawerField.press('Enter');
    expect((await requestsOf('/posts/post-reel-registon/comments', 'POST')).length).toBe(2);
  });
});
