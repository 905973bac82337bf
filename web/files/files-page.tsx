import { infiniteQueryOptions, useInfiniteQuery } from '@tanstack/react-query';
import { File, FolderOpen, Image, LoaderCircle, Music, Video } from 'lucide-react';
import { memo, useEffect, useRef, useState } from 'react';
import { VirtuosoGrid } from 'react-virtuoso';
import { toast } from 'sonner';
import { listConversationMedia } from '../service/endpoints/conversations';
import { openExternally } from '../service/native/opener';
import { queryKeys } from '../service/query-keys';
import type { ConversationMediaItem, MediaAsset } from '../service/types';
import { Button, EmptyState, PageHeader } from '../kit';
import { setRail, useWorkspaceStore, workspaceStore } from '../kit/workspace-store';
import { fileTileDate, isOpenableFileUrl, mediaKindLabel } from './files-model';
import './files.css';

export const FILES_TEXTS = {
  title: 'Suhbat fayllari',
  description: 'Tanlangan suhbatdagi rasm, video, audio va hujjatlar',
  noSelection: 'Avval suhbatni tanlang',
  noSelectionText: "Suhbatni oching, keyin uning fayllarini shu yerda ko'ring.",
  toMessages: "Suhbatlarga o'tish",
  loading: ' Fayllar yuklanmoqda…',
  failed: 'Fayllar yuklanmadi',
  retry: 'Qayta urinish',
  empty: "Bu suhbatda fayl yo'q",
  emptyText: 'Biror fayl yuborilganda galereya avtomatik yangilanadi.',
  refreshFailed: "Fayllarni yangilab bo'lmadi. Yuklangan fayllar saqlandi.",
  refreshing: 'Fayllar yangilanmoqda…',
  count: ' ta fayl',
  unavailable: 'Mavjud emas',
  unavailableTitle: 'Fayl hozircha mavjud emas',
  openFailed: "Faylni ochib bo'lmadi. Qayta urinib ko'ring.",
  nextFailed: "Keyingi fayllar yuklanmadi. Qayta urinib ko'ring.",
  nextLoading: 'Keyingi fayllar yuklanmoqda…',
  allShown: "Barcha fayllar ko'rsatildi.",
  moreLoading: 'Yuklanmoqda…',
  more: 'Yana fayllar',
  moreDone: "Barchasi ko'rsatildi",
} as const;

const HEADING_ID = 'files-heading';
const DRAWN_BEYOND_VIEW_PX = 600;

/** One conversation's files, newest first, in the service's cursor pages. */
export function conversationMediaQuery(conversationId: string) {
  return infiniteQueryOptions({
    queryKey: queryKeys.conversationMedia.of(conversationId),
    queryFn: ({ pageParam }) => listConversationMedia(conversationId, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => (last.hasMore ? (last.nextCursor ?? undefined) : undefined),
  });
}

/** Hands a file's link to the system; anything but http(s), or a refusal, shows the toast. */
export async function openFile(url: string): Promise<void> {
  try {
    if (!isOpenableFileUrl(url)) throw new Error('not a web link');
    await openExternally(url);
  } catch {
    toast.error(FILES_TEXTS.openFailed);
  }
}

function KindIcon({ kind }: { readonly kind: string }) {
  const Icon =
    kind === 'VIDEO' ? Video : kind === 'AUDIO' ? Music : kind === 'IMAGE' ? Image : File;
  return (
    <span className="media-kind">
      <Icon aria-hidden="true" />
    </span>
  );
}

export function MediaTileThumb({ media }: { readonly media: MediaAsset }) {
  const source = media.kind === 'IMAGE' ? (media.thumbUrl ?? media.url) : null;
  // Remembers which URL failed, so another item's picture is still tried.
  const [failed, setFailed] = useState<string | null>(null);
  if (source === null || failed === source) return <KindIcon kind={media.kind} />;
  return (
    <img
      className="media-tile-picture"
      src={source}
      alt=""
      loading="lazy"
      decoding="async"
      onError={() => {
        setFailed(source);
      }}
    />
  );
}

// Items keep their identity across pages, so appending a page draws only the new tiles.
const MediaTile = memo(function MediaTile({ item }: { readonly item: ConversationMediaItem }) {
  const { media } = item;
  const url = media.url;
  return (
    <button
      type="button"
      className="media-tile"
      disabled={url === null}
      title={url === null ? FILES_TEXTS.unavailableTitle : undefined}
      onClick={() => {
        if (url !== null) void openFile(url);
      }}
    >
      <MediaTileThumb media={media} />
      <span className="media-tile-copy">
        <strong>{mediaKindLabel(media)}</strong>
        {url === null ? <span>{FILES_TEXTS.unavailable}</span> : null}
        <span className="media-tile-date">{fileTileDate(item.at)}</span>
      </span>
    </button>
  );
});

interface RetryTarget {
  readonly conversationId: string;
  readonly control: HTMLElement;
}

function FilesBody({
  conversationId,
  scroller,
}: {
  readonly conversationId: string;
  readonly scroller: HTMLElement | null;
}) {
  const media = useInfiniteQuery(conversationMediaQuery(conversationId));
  const retryTarget = useRef<RetryTarget | null>(null);
  const retryButton = useRef<HTMLButtonElement>(null);
  const items = media.data?.pages.flatMap((page) => page.items) ?? [];
  const pages = media.data?.pages.length ?? 0;

  const retry = (control: HTMLElement) => {
    if (media.isFetching) return;
    retryTarget.current = { conversationId, control };
    void media.refetch({ cancelRefetch: false });
  };

  const settled = !media.isFetching;
  useEffect(() => {
    const target = retryTarget.current;
    if (!settled || target === null) return;
    retryTarget.current = null;
    if (target.conversationId !== workspaceStore.getState().conversationId) return;
    const focused = document.activeElement;
    if (focused !== document.body && focused !== target.control && focused !== null) return;
    if (media.isError) {
      retryButton.current?.focus({ preventScroll: true });
      return;
    }
    const heading = document.getElementById(HEADING_ID);
    heading?.focus({ preventScroll: true });
    heading?.scrollIntoView({ block: 'nearest' });
  }, [settled, media.isError]);

  if (media.data === undefined) {
    if (media.isError) {
      return (
        <EmptyState
          role="alert"
          icon={<FolderOpen aria-hidden="true" />}
          title={FILES_TEXTS.failed}
        >
          <Button
            ref={retryButton}
            onClick={(event) => {
              retry(event.currentTarget);
            }}
          >
            {FILES_TEXTS.retry}
          </Button>
        </EmptyState>
      );
    }
    return (
      <p className="page-loading" role="status">
        <LoaderCircle className="page-spinner" aria-hidden="true" />
        {FILES_TEXTS.loading}
      </p>
    );
  }
  if (items.length === 0 && !media.isError) {
    return (
      <EmptyState
        icon={<FolderOpen aria-hidden="true" />}
        title={FILES_TEXTS.empty}
        description={FILES_TEXTS.emptyText}
      />
    );
  }

  const nextFailed = media.isFetchNextPageError;
  const fetchingNext = media.isFetchingNextPage;
  return (
    <>
      {media.isRefetchError ? (
        <div className="files-refresh-status" role="alert">
          {FILES_TEXTS.refreshFailed}
          <Button
            ref={retryButton}
            onClick={(event) => {
              retry(event.currentTarget);
            }}
          >
            {FILES_TEXTS.retry}
          </Button>
        </div>
      ) : (
        <p className="files-refresh-status" role="status">
          {media.isFetching && !fetchingNext
            ? FILES_TEXTS.refreshing
            : `${String(items.length)}${FILES_TEXTS.count}`}
        </p>
      )}
      <div className="media-library-frame" aria-busy={media.isFetching}>
        {scroller === null ? null : (
          // Only the tiles near the view are in the page: a thousand loaded tiles would make
          // every further page lay them all out again.
          <VirtuosoGrid
            customScrollParent={scroller}
            data={items}
            computeItemKey={(_index, item) => `${item.messageId}-${item.media.id}`}
            itemContent={(_index, item) => <MediaTile item={item} />}
            listClassName="media-library"
            itemClassName="media-library-cell"
            increaseViewportBy={DRAWN_BEYOND_VIEW_PX}
          />
        )}
      </div>
      {media.hasNextPage || pages > 1 ? (
        <div className="files-pagination">
          {nextFailed ? (
            <p role="alert">{FILES_TEXTS.nextFailed}</p>
          ) : (
            <p role="status">
              {fetchingNext
                ? FILES_TEXTS.nextLoading
                : media.hasNextPage
                  ? ''
                  : FILES_TEXTS.allShown}
            </p>
          )}
          <Button
            className="feed-more"
            aria-disabled={media.isFetching || !media.hasNextPage}
            onClick={() => {
              if (media.isFetching || !media.hasNextPage) return;
              void media.fetchNextPage({ cancelRefetch: false });
            }}
          >
            {fetchingNext
              ? FILES_TEXTS.moreLoading
              : nextFailed
                ? FILES_TEXTS.retry
                : media.hasNextPage
                  ? FILES_TEXTS.more
                  : FILES_TEXTS.moreDone}
          </Button>
        </div>
      ) : null}
    </>
  );
}

/** The files of the selected conversation; each opens in the system's default application. */
export default function FilesPage() {
  const conversationId = useWorkspaceStore((state) => state.conversationId);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  return (
    <main
      ref={setScroller}
      className="section-page feed-page files-page"
      aria-labelledby={HEADING_ID}
    >
      <div className="page-body page-body-wide">
        <PageHeader
          title={FILES_TEXTS.title}
          description={FILES_TEXTS.description}
          headingProps={{ id: HEADING_ID, tabIndex: -1 }}
        />
        {conversationId === null ? (
          <EmptyState
            icon={<FolderOpen aria-hidden="true" />}
            title={FILES_TEXTS.noSelection}
            description={FILES_TEXTS.noSelectionText}
          >
            <Button
              onClick={() => {
                setRail('messages');
              }}
            >
              {FILES_TEXTS.toMessages}
            </Button>
          </EmptyState>
        ) : (
          <FilesBody key={conversationId} conversationId={conversationId} scroller={scroller} />
        )}
      </div>
    </main>
  );
}
