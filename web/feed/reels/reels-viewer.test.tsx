import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import * as endpoints from '../../service/endpoints';
import { PostSchema, type Page, type Post } from '../../service/types';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { REELS_TEXTS } from './reels-texts';
import ReelsViewer from './reels-viewer';

vi.mock('../../service/endpoints', async (original) => {
  const actual = await original<typeof import('../../service/endpoints')>();
  return { ...actual, listFeedPosts: vi.fn() };
});

const listFeedPosts = vi.mocked(endpoints.listFeedPosts);

function reel(id: string): Post {
  const at = '2026-12-01T09:00:00.000Z';
  return PostSchema.parse({
    id,
    type: 'VIDEO',
    body: null,
    linkPreview: null,
    author: {
      id: 'u-dilnoza',
      username: 'dilnoza',
      displayName: 'Dilnoza Yusupova',
      avatarUrl: null,
      isVerified: false,
      isOfficial: false,
      isBot: false,
      isSpam: false,
      isFollowed: true,
      isSelf: false,
    },
    media: [
      {
        id: `${id}-clip`,
        kind: 'VIDEO',
        url: `https://media.tavlo.uz/${id}.mp4`,
        thumbUrl: null,
        mimeType: 'video/mp4',
        width: 720,
        height: 1280,
        durationMs: 15_000,
      },
    ],
    hashtags: [],
    quotedPost: null,
    parentPostId: null,
    location: null,
    visibility: 'PUBLIC',
    language: 'uz',
    status: 'PUBLISHED',
    isPinned: false,
    isLahza: false,
    poll: null,
    stats: { likes: 0, comments: 0, replies: 0, shares: 0, views: 0 },
    viewer: { isLiked: false, isAuthor: false, isReposted: false },
    publishedAt: at,
    createdAt: at,
    updatedAt: at,
  });
}

const page = (ids: string[], nextCursor: string | null): Page<Post> => ({
  items: ids.map(reel),
  nextCursor,
  hasMore: nextCursor !== null,
});

type Answer = { readonly page: Page<Post> } | { readonly fails: true };

/** Each call of the list takes the next answer, held until the test lets it go. */
function answerInTurn(answers: Answer[]) {
  const pending: (() => void)[] = [];
  listFeedPosts.mockImplementation(
    () =>
      new Promise((resolve, reject) => {
        const answer = answers.shift();
        pending.push(() => {
          if (answer === undefined || 'fails' in answer) reject(new Error('tarmoq'));
          else resolve(answer.page);
        });
      }),
  );
  return async () => {
    // The viewer asks for a page from an effect; wait until it has.
    await vi.waitFor(() => {
      expect(pending.length).toBeGreaterThan(0);
    });
    await act(async () => {
      pending.shift()?.();
      await Promise.resolve();
    });
  };
}

const retry = () =>
  screen.getByRole('button', { name: (name) => name.includes(REELS_TEXTS.reload) });
const next = () => screen.getByRole('button', { name: REELS_TEXTS.next });

function renderViewer() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <ReelsViewer scope="following" seed={null} onClose={() => undefined} />
    </QueryClientProvider>,
  );
}

// A viewer with its video and query machinery mounts slowly on a loaded machine.
describe('ReelsViewer after a page it was asked to load again', { timeout: 20_000 }, () => {
  beforeAll(installDialogSupport);
  beforeEach(() => {
    listFeedPosts.mockReset();
  });
  afterEach(cleanup);

  const cases: { name: string; again: Answer; focused: () => HTMLElement }[] = [
    {
      name: 'a loaded next page moves the focus on to "next"',
      again: { page: page(['r3', 'r4'], null) },
      focused: () => next(),
    },
    {
      name: 'a page that fails again keeps the focus on the retry',
      again: { fails: true },
      focused: () => retry(),
    },
  ];

  it.each(cases)('$name', async ({ again, focused }) => {
    // The first page ends two from its end, so the next is asked for at once, and fails.
    const release = answerInTurn([{ page: page(['r1', 'r2'], 'c2') }, { fails: true }, again]);
    renderViewer();
    await release();
    await release();
    await screen.findByText(REELS_TEXTS.nextFailed);

    retry().focus();
    fireEvent.click(retry());
    await vi.waitFor(() => {
      expect(retry().textContent).toBe(REELS_TEXTS.reloading);
    });
    await release();
    await vi.waitFor(() => {
      expect(document.activeElement).toBe(focused());
    });
  });

  it('names the retry with the text it shows, after the failure and while it loads', async () => {
    const release = answerInTurn([{ page: page(['r1', 'r2'], 'c2') }, { fails: true }]);
    renderViewer();
    await release();
    await release();
    await screen.findByText(REELS_TEXTS.nextFailed);
    expect(retry()).toHaveAccessibleName(expect.stringContaining(REELS_TEXTS.retry));

    fireEvent.click(retry());
    await vi.waitFor(() => {
      expect(retry().textContent).toBe(REELS_TEXTS.reloading);
    });
    expect(retry()).toHaveAccessibleName(expect.stringContaining(REELS_TEXTS.reloading));
  });

  it('leaves the focus alone when the viewer went on meanwhile', async () => {
    const release = answerInTurn([
      { page: page(['r1', 'r2'], 'c2') },
      { fails: true },
      { page: page(['r3', 'r4'], null) },
    ]);
    renderViewer();
    await release();
    await release();
    await screen.findByText(REELS_TEXTS.nextFailed);

    fireEvent.click(retry());
    const close = screen.getByRole('button', { name: REELS_TEXTS.close });
    close.focus();
    await release();
    await vi.waitFor(() => {
      expect(
        screen.queryByRole('button', { name: (name) => name.includes(REELS_TEXTS.reload) }),
      ).toBeNull();
    });
    expect(document.activeElement).toBe(close);
  });
});
