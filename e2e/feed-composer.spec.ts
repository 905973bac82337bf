// The feed's post composer against the stand-in, with its uploads and polls, and the polls'
// voters and the comments of a post.
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { standInFromEnvironment } from './stand-in/control';
import {
  dropFeedComments,
  dropFeedPublishes,
  feedComments,
  publishedPosts,
} from './stand-in/feed-control';
import { MEDIA_DIR } from './stand-in/media-files';
import { blockingViolations } from './support/axe';
import { expectExactlyOne, watchRequests } from './support/exactly-one';
import { bodyOf, feedPage, plain, POLL, WAIT } from './support/feed-page';
import { useSignedInPage } from './support/suite-browser';

const standIn = standInFromEnvironment();
const screenshots = fileURLToPath(new URL('../test-results/feed-composer/', import.meta.url));

let page: Page;

useSignedInPage(screenshots, standIn, (opened) => {
  page = opened;
  page.on('dialog', (dialog) => void dialog.accept());
});

const { openFeed, postCard, toast, reels, composer, requestsOf, waitForRequests, reveal } =
  feedPage(() => page, standIn);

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

  it('deletes the uploads after a 4xx and retries with the same nonce; a 5xx or a drop keeps them', async () => {
    await openComposer('Rasm / video');
    const dialog = composer();
    await dialog.locator(FILE_INPUT).setInputFiles([image(1), image(2)]);
    const deletes = async () =>
      (await standIn.requests('/media/')).filter((entry) => entry.method === 'DELETE').length;
    await standIn.script({ method: 'POST', path: '/posts', status: 422 });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await expect.poll(deletes, POLL).toBe(2);
    await dialog.getByRole('button', { name: "E'lon qilish" }).waitFor(WAIT);

    // A gateway may have stored the post before it answered 500: its pictures stay.
    await standIn.script({ method: 'POST', path: '/posts', status: 500 });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await expect.poll(async () => (await requestsOf('/posts', 'POST')).length, POLL).toBe(2);
    await dialog.getByRole('button', { name: "E'lon qilish" }).waitFor(WAIT);
    expect(await deletes()).toBe(2);

    await standIn.script({ method: 'POST', path: '/posts', fail: 'network' });
    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await expect.poll(async () => (await requestsOf('/posts', 'POST')).length, POLL).toBe(3);
    await dialog.getByRole('button', { name: "E'lon qilish" }).waitFor(WAIT);
    expect(await deletes()).toBe(2);

    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await toast("Post e'lon qilindi").waitFor(WAIT);
    const nonces = (await requestsOf('/posts', 'POST')).map((entry) => bodyOf(entry).clientNonce);
    expect(nonces).toHaveLength(4);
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

  it('makes no second post when one whose answer was lost is corrected and published again', async () => {
    await dropFeedPublishes(standIn.url, 1);
    await openComposer();
    const dialog = composer();
    const text = dialog.getByRole('textbox', { name: 'Post matni' });
    await text.fill('Ertaga bozor yopiq');
    const publish = dialog.getByRole('button', { name: "E'lon qilish" });
    await publish.click();
    await waitForRequests('/posts', 'POST', 1);
    await expect.poll(() => publish.isEnabled(), POLL).toBe(true);

    await text.fill('Ertaga bozor yopiq bo‘ladi');
    await publish.click();
    await dialog
      .getByText(
        "Postning avvalgi varianti e'lon qilindi. Tuzatishingiz shu yerda: uni yangi post sifatida e'lon qilishingiz mumkin.",
      )
      .waitFor(WAIT);
    // The correction stays in the open dialog, unpublished; the first version is the one post.
    expect(await text.inputValue()).toBe('Ertaga bozor yopiq bo‘ladi');
    await expect.poll(() => publish.isEnabled(), POLL).toBe(true);
    expect((await publishedPosts(standIn.url)).map((post) => post.body)).toEqual([
      'Ertaga bozor yopiq',
    ]);
    const nonces = (await requestsOf('/posts', 'POST')).map((entry) => bodyOf(entry).clientNonce);
    expect(nonces).toHaveLength(2);
    expect(nonces[1]).toBe(nonces[0]);
  });

  it('keeps the picture of a post whose answer was lost when the retry is refused', async () => {
    await dropFeedPublishes(standIn.url, 1);
    await openComposer('Rasm / video');
    const dialog = composer();
    await dialog.locator(FILE_INPUT).setInputFiles(image(1));
    const publish = dialog.getByRole('button', { name: "E'lon qilish" });
    await publish.click();
    await expect.poll(async () => (await requestsOf('/posts', 'POST')).length, POLL).toBe(1);
    await expect.poll(() => publish.isEnabled(), POLL).toBe(true);

    await standIn.script({ method: 'POST', path: '/posts', status: 503 });
    await publish.click();
    await expect.poll(async () => (await requestsOf('/posts', 'POST')).length, POLL).toBe(2);
    await expect.poll(() => publish.isEnabled(), POLL).toBe(true);

    await publish.click();
    await toast("Post e'lon qilindi").waitFor(WAIT);
    const [post, ...others] = await publishedPosts(standIn.url);
    expect(others).toEqual([]);
    const [pictureId] = post?.mediaIds ?? [];
    const picture = await fetch(`${standIn.url}/files/${String(pictureId)}`);
    expect(picture.status).toBe(200);
    expect(
      (await standIn.requests('/media/')).filter((entry) => entry.method === 'DELETE'),
    ).toEqual([]);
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
    const sent = watchRequests(page);

    await dialog.getByRole('button', { name: "E'lon qilish" }).click();
    await toast("Post e'lon qilindi").waitFor(WAIT);
    const [post] = await requestsOf('/posts', 'POST');
    expect(bodyOf(post)).toMatchObject({ type: 'VIDEO' });
    // The asset is given back once: a second delete went out before the publish after it ended.
    await expectExactlyOne(
      () => requestsOf(`/media/${assetId}`, 'DELETE'),
      () => sent.answered(`/media/${assetId}`),
    );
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

  it('offers a retry when the voters fail, and keeps those shown when the next page fails @clock', async () => {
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

    // Refused, so the next send goes out with no look for this one.
    await standIn.script({
      method: 'POST',
      path: '/posts/post-reel-registon/comments',
      status: 422,
      body: { error: { message: "Izoh bo'sh", code: 'VALIDATION_FAILED' } },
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
    // A comment sent after it shows the blank Enter handled: a send of its own went out before.
    const sent = watchRequests(page);
    await drawerField.fill('Uchinchi fikr');
    await viewer.getByRole('button', { name: 'Izohni yuborish' }).click();
    await viewer.locator('.post-comment', { hasText: 'Uchinchi fikr' }).waitFor(WAIT);
    await sent.answered('/posts/post-reel-registon/comments');
    expect(
      (await requestsOf('/posts/post-reel-registon/comments', 'POST')).map(
        (entry) => bodyOf(entry).body,
      ),
    ).toEqual(['Ajoyib manzara', 'Ajoyib manzara', 'Uchinchi fikr']);
  });

  it('makes one comment when the service stores it after the send timed out @clock', async () => {
    await page.clock.install();
    await openFeed();
    const post = await reveal(postCard('post-chorvoq'));
    await post.getByRole('button', { name: 'Izoh', exact: true }).click();
    const field = post.getByRole('textbox', { name: 'Izoh yozing' });
    await field.fill('Suv qanday edi?');
    const path = '/posts/post-chorvoq/comments';
    const stored = async () =>
      (await feedComments(standIn.url, 'post-chorvoq')).filter(
        (comment) => comment.body === 'Suv qanday edi?',
      );
    // The service holds the send (real time) and stores it after the page has given up on it.
    const heldMs = 12_000;
    await standIn.script({ method: 'POST', path, delayMs: heldMs });
    await post.getByRole('button', { name: 'Izohni yuborish' }).click();
    await waitForRequests(path, 'POST', 1);
    await page.clock.fastForward(30_000);
    await post.getByText("Izohni yuborib bo'lmadi. Qayta urinib ko'ring.").waitFor(WAIT);

    // Sent again at once: nothing is there yet, and nothing goes out on that guess.
    await post.getByRole('button', { name: 'Izohni yuborish' }).click();
    await post
      .getByText("Izoh hali saqlanayotgan bo'lishi mumkin. Birozdan so'ng qayta urinib ko'ring.")
      .waitFor(WAIT);
    expect(await field.inputValue()).toBe('Suv qanday edi?');

    // The first send is stored late; a send a while later finds it and makes none.
    await expect
      .poll(async () => (await stored()).length, { timeout: heldMs + POLL.timeout })
      .toBe(1);
    await page.clock.fastForward(31_000);
    await post.getByRole('button', { name: 'Izohni yuborish' }).click();
    await post.locator('.post-comment', { hasText: 'Suv qanday edi?' }).waitFor(WAIT);
    await expect.poll(() => field.inputValue(), WAIT).toBe('');
    expect(await stored()).toEqual([expect.objectContaining({ authorId: 'u-aziz' })]);
    expect(await requestsOf(path, 'POST')).toHaveLength(1);
  });

  it('makes one comment when its answer is lost after it was stored and the user sends again', async () => {
    await openFeed();
    const sent = watchRequests(page);
    const post = await reveal(postCard('post-chorvoq'));
    await post.getByRole('button', { name: 'Izoh', exact: true }).click();
    const field = post.getByRole('textbox', { name: 'Izoh yozing' });
    await field.fill('Qachon borgansiz?');
    await dropFeedComments(standIn.url, 1);
    await post.getByRole('button', { name: 'Izohni yuborish' }).click();
    await post.getByText("Izohni yuborib bo'lmadi. Qayta urinib ko'ring.").waitFor(WAIT);
    expect(await field.inputValue()).toBe('Qachon borgansiz?');

    await post.getByRole('button', { name: 'Izohni yuborish' }).click();
    // The whole body: a seeded comment ("Juda chiroyli! Qachon borgansiz?") holds these words too.
    await post.locator('.post-comment-body', { hasText: /^Qachon borgansiz\?$/ }).waitFor(WAIT);
    await expect.poll(() => field.inputValue(), WAIT).toBe('');
    const made = (await feedComments(standIn.url, 'post-chorvoq')).filter(
      (comment) => comment.body === 'Qachon borgansiz?',
    );
    expect(made).toEqual([expect.objectContaining({ authorId: 'u-aziz' })]);
    // The second press has run its course (the comment shown, the field emptied): a post of its
    // own went out before, and its answer is in.
    await expectExactlyOne(
      () => requestsOf('/posts/post-chorvoq/comments', 'POST'),
      () => sent.answered('/posts/post-chorvoq/comments'),
    );
  });
});
