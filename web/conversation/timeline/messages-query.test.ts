// @vitest-environment node
import { InfiniteQueryObserver, QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { message } from '../../service/cache-sync/fixtures.test-support';
import { envelope, installFakeService } from '../../service/fake-service.test-support';
import type { MessagePage } from '../../service/types';
import { keepFirstPages } from '../../service/page-window';
import {
  mergeNewestPage,
  messagesQueryOptions,
  olderItemCount,
  pagesInReach,
  timelineItems,
} from './messages-query';
import { TIMELINE_FIRST_INDEX_BASE } from './timeline-model';

function pageOf(from: number, to: number, hasMore: boolean): MessagePage {
  const items = [];
  for (let seq = from; seq <= to; seq += 1) {
    items.push(message({ id: `m${String(seq)}`, seq: String(seq) }));
  }
  return {
    items,
    hasMore,
    nextBeforeSeq: hasMore ? String(from) : null,
    latestSeq: String(to),
  };
}

const ids = (page: MessagePage | null) => page?.items.map((item) => item.seq);

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('mergeNewestPage', () => {
  it('appends new messages and keeps the cached oldest end', () => {
    const merged = mergeNewestPage(pageOf(51, 100, true), pageOf(52, 101, true));
    expect(ids(merged)?.[0]).toBe('51');
    expect(ids(merged)?.at(-1)).toBe('101');
    expect(merged?.nextBeforeSeq).toBe('51');
  });

  it('takes the fresh copy of a message both pages hold', () => {
    const fresh = pageOf(52, 101, true);
    const edited = { ...fresh.items[0], body: 'Tahrirlangan' } as MessagePage['items'][number];
    fresh.items[0] = edited;
    const merged = mergeNewestPage(pageOf(51, 100, true), fresh);
    expect(merged?.items.find((item) => item.seq === '52')?.body).toBe('Tahrirlangan');
  });

  it('gives up when more than a page arrived meanwhile', () => {
    expect(mergeNewestPage(pageOf(51, 100, true), pageOf(160, 209, true))).toBeNull();
  });
});

describe('the messages query', () => {
  // Regression: with many pages loaded, a new message refetched every one of them.
  it('refetches only the newest page and keeps every index in place', async () => {
    let latest = 300;
    const service = installFakeService((request) => {
      const before = new URL(request.url).searchParams.get('beforeSeq');
      const to = before === null ? latest : Number(before) - 1;
      const from = Math.max(1, to - 49);
      return envelope(pageOf(from, to, from > 1));
    });
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const options = messagesQueryOptions('c1', client);
    await client.infiniteQuery(options);
    for (let page = 0; page < 4; page += 1) {
      await client.infiniteQuery({ ...options, pages: page + 2 });
    }
    const before = client.getQueryData(options.queryKey);
    expect(before?.pages).toHaveLength(5);
    const firstIndex = TIMELINE_FIRST_INDEX_BASE - olderItemCount(before?.pages ?? []);

    latest = 301;
    service.requests.length = 0;
    await client.refetchQueries({ queryKey: options.queryKey });

    expect(service.requests).toHaveLength(1);
    const after = client.getQueryData(options.queryKey);
    expect(after?.pages).toHaveLength(5);
    expect(TIMELINE_FIRST_INDEX_BASE - olderItemCount(after?.pages ?? [])).toBe(firstIndex);
    expect(after?.pages[0]?.items.at(-1)?.seq).toBe('301');
    expect(after?.pages.slice(1)).toEqual(before?.pages.slice(1));
  });
});

describe('pagesInReach', () => {
  const pages = (...sizes: number[]) => sizes.map((size) => pageOf(1, size, true));
  it.each([
    { sizes: [50, 50, 50, 50], above: 120, kept: 100, count: 4, why: 'too few above the view' },
    { sizes: [50, 50, 50, 50], above: 150, kept: 100, count: 3, why: 'the oldest page is spare' },
    { sizes: [50, 50, 50, 50], above: 149, kept: 100, count: 4, why: 'one item short of a page' },
    { sizes: [50, 50, 50, 50], above: 199, kept: 50, count: 2, why: 'two pages are spare' },
    { sizes: [50, 50, 50], above: 5_000, kept: 0, count: 1, why: 'the newest page stays' },
    {
      sizes: [50, 0, 50, 0],
      above: 0,
      kept: 0,
      count: 3,
      why: 'an empty oldest page holds nothing',
    },
    { sizes: [50], above: 0, kept: 150, count: 1, why: 'one page' },
  ])('$why', ({ sizes, above, kept, count }) => {
    expect(pagesInReach(pages(...sizes), above, kept)).toBe(count);
  });
});

describe('dropping the pages far above the view', () => {
  async function loaded(pageCount: number) {
    const service = installFakeService((request) => {
      const before = new URL(request.url).searchParams.get('beforeSeq');
      const to = before === null ? 500 : Number(before) - 1;
      const from = Math.max(1, to - 49);
      return envelope(pageOf(from, to, from > 1));
    });
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const options = messagesQueryOptions('c1', client);
    await client.infiniteQuery({ ...options, pages: pageCount });
    return { service, client, options };
  }
  const indexOf = (pages: readonly MessagePage[]) => {
    const first = TIMELINE_FIRST_INDEX_BASE - olderItemCount(pages);
    return new Map(timelineItems(pages).map((item, position) => [item.id, first + position]));
  };

  it('keeps the index of every row left and loads the dropped pages again on the way up', async () => {
    const { service, client, options } = await loaded(6);
    const before = client.getQueryData(options.queryKey);
    keepFirstPages(client, options.queryKey, 2);

    const after = client.getQueryData(options.queryKey);
    expect(after?.pages).toEqual(before?.pages.slice(0, 2));
    // The list keeps its rows in place when every row left keeps its index.
    const indexBefore = indexOf(before?.pages ?? []);
    for (const [id, index] of indexOf(after?.pages ?? [])) expect(indexBefore.get(id)).toBe(index);

    service.requests.length = 0;
    const observer = new InfiniteQueryObserver(client, { ...options, staleTime: Infinity });
    expect(observer.getCurrentResult().hasNextPage).toBe(true);
    await observer.fetchNextPage();
    await observer.fetchNextPage();
    expect(
      service.requests.map((request) => new URL(request.url).searchParams.get('beforeSeq')),
    ).toEqual(['401', '351']);
    expect(client.getQueryData(options.queryKey)?.pages).toEqual(before?.pages.slice(0, 4));
  });

  it('drops nothing while a page is being fetched or once the pages changed', async () => {
    const { client, options } = await loaded(3);
    const seen = client.getQueryData(options.queryKey);
    const fetching = client.infiniteQuery({ ...options, pages: 4 });
    keepFirstPages(client, options.queryKey, 1);
    await fetching;
    expect(client.getQueryData(options.queryKey)?.pages).toHaveLength(4);

    keepFirstPages(client, options.queryKey, 1, seen);
    expect(client.getQueryData(options.queryKey)?.pages).toHaveLength(4);
  });
});
