import {
  ArrowRight,
  Clapperboard,
  Compass,
  LoaderCircle,
  Newspaper,
  PenSquare,
  TriangleAlert,
} from 'lucide-react';
import { lazy, Suspense, useCallback, useId, useRef, useState, type KeyboardEvent } from 'react';
import { Virtuoso } from 'react-virtuoso';
import type { FeedScope } from '../service/endpoints';
import type { Post } from '../service/types';
import { Button, EmptyState, PageHeader, useDialogSession } from '../kit';
import { setRail } from '../kit/workspace-store';
import type { ComposerMode } from './composer/composer-rules';
import { useFeedPosts } from './feed-keys';
import { FeedPostCard } from './posts/post-card';
import { usePostViews } from './use-post-views';
import './feed.css';

const ReelsViewer = lazy(() => import('./reels/reels-viewer'));
const PostComposerDialog = lazy(() => import('./composer/post-composer-dialog'));

export const FEED_TEXTS = {
  title: 'Lenta',
  description: 'Kuzatganlaringiz va tavloingizdagi yangi fikrlar',
  reels: ' Reels',
  compose: ' Post yaratish',
  scopes: 'Lenta turi',
  loading: ' Lenta tayyorlanmoqda…',
  failed: "Postlarni yuklab bo'lmadi",
  failedHint: "Internet aloqasini tekshirib, yana urinib ko'ring.",
  retry: 'Qayta urinish',
  empty: 'Lenta hozircha sokin',
  emptyHint: 'Birinchi postni yozing yoki yangi odamlarni kuzating.',
  emptyAction: 'Post yaratish',
  more: ' Yana yuklanmoqda…',
  end: "Lentadagi barcha postlarni ko'rdingiz",
  side: 'YANA KASHF ETING',
  reelsCard: 'Reels',
  reelsLine: "Qisqa videolarni ko'ring",
  discoverCard: 'Tavloingizni kashf eting',
  discoverLine: 'Odamlar, bizneslar va qiziqarli joylarni toping.',
  discoverAction: "Kashfga o'tish ",
} as const;

export const FEED_SCOPES: readonly { scope: FeedScope; label: string; note: string }[] = [
  { scope: 'following', label: 'Kuzatuvlar', note: 'Siz kuzatganlar' },
  { scope: 'explore', label: 'Kashf', note: 'Tavlodagi ommaviy postlar' },
];

// Posts drawn beyond the visible part, so a quick scroll finds them ready.
const DRAWN_BEYOND_VIEW_PX = 600;

function ScopeTabs({
  scope,
  onChange,
  listId,
}: {
  scope: FeedScope;
  onChange: (scope: FeedScope) => void;
  listId: string;
}) {
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const index = FEED_SCOPES.findIndex((entry) => entry.scope === scope);
    const next = (index + step + FEED_SCOPES.length) % FEED_SCOPES.length;
    const entry = FEED_SCOPES[next];
    if (entry === undefined) return;
    onChange(entry.scope);
    tabs.current[next]?.focus();
  };
  return (
    <div
      className="feed-scopes"
      role="tablist"
      aria-label={FEED_TEXTS.scopes}
      onKeyDown={onKeyDown}
    >
      {FEED_SCOPES.map((entry, index) => (
        <button
          key={entry.scope}
          ref={(element) => {
            tabs.current[index] = element;
          }}
          type="button"
          role="tab"
          className="feed-scope"
          aria-selected={entry.scope === scope}
          aria-controls={listId}
          tabIndex={entry.scope === scope ? 0 : -1}
          onClick={() => {
            onChange(entry.scope);
          }}
        >
          {entry.label}
        </button>
      ))}
    </div>
  );
}

interface StreamProps {
  readonly scope: FeedScope;
  readonly scroller: HTMLElement | null;
  readonly onCompose: () => void;
  readonly onOpenReels: (post: Post) => void;
  /** The posts already reported as seen while the page is shown. */
  readonly seen: Set<string>;
}

function FeedStream({ scope, scroller, onCompose, onOpenReels, seen }: StreamProps) {
  const feed = useFeedPosts(scope);
  const posts = feed.data?.pages.flatMap((page) => page.items) ?? [];
  const viewedRow = usePostViews(seen);

  if (feed.data === undefined) {
    if (feed.isError) {
      return (
        <EmptyState
          role="alert"
          icon={<TriangleAlert aria-hidden="true" />}
          title={FEED_TEXTS.failed}
          description={FEED_TEXTS.failedHint}
        >
          <Button onClick={() => void feed.refetch()}>{FEED_TEXTS.retry}</Button>
        </EmptyState>
      );
    }
    return (
      <p className="feed-state" role="status">
        <LoaderCircle className="feed-spinner" aria-hidden="true" />
        {FEED_TEXTS.loading}
      </p>
    );
  }
  if (posts.length === 0) {
    return (
      <EmptyState
        icon={<Newspaper aria-hidden="true" />}
        title={FEED_TEXTS.empty}
        description={FEED_TEXTS.emptyHint}
      >
        <Button onClick={onCompose}>{FEED_TEXTS.emptyAction}</Button>
      </EmptyState>
    );
  }
  if (scroller === null) return null;
  return (
    <Virtuoso
      className="feed-list"
      customScrollParent={scroller}
      data={posts}
      computeItemKey={(_index, post) => post.id}
      increaseViewportBy={DRAWN_BEYOND_VIEW_PX}
      endReached={() => {
        if (feed.hasNextPage && !feed.isFetchingNextPage) void feed.fetchNextPage();
      }}
      itemContent={(_index, post) => (
        <div className="feed-row" ref={viewedRow} data-viewed-post={post.id}>
          <FeedPostCard post={post} onOpenReels={onOpenReels} />
        </div>
      )}
      components={{
        Footer: () => (
          <p className="feed-footer" role="status">
            {feed.isFetchingNextPage ? (
              <>
                <LoaderCircle className="feed-spinner" aria-hidden="true" />
                {FEED_TEXTS.more}
              </>
            ) : feed.hasNextPage ? null : (
              FEED_TEXTS.end
            )}
          </p>
        ),
      }}
    />
  );
}

interface ReelsOpening {
  readonly scope: FeedScope;
  readonly seed: Post | null;
}

/** The feed of posts in two scopes, with the reels viewer and the post composer over it. */
export default function FeedPage() {
  const [scope, setScope] = useState<FeedScope>('following');
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [seen] = useState(() => new Set<string>());
  const composer = useDialogSession<ComposerMode>();
  const reels = useDialogSession<ReelsOpening>();
  const { open: openReelsSession } = reels;
  const listId = useId();
  const note = FEED_SCOPES.find((entry) => entry.scope === scope)?.note ?? '';
  const openComposer = () => {
    composer.open('post');
  };
  const openReels = useCallback(
    (seed: Post | null) => {
      openReelsSession({ scope, seed });
    },
    [scope, openReelsSession],
  );

  return (
    <main ref={setScroller} className="section-page tavlo-feed-page">
      <div className="page-body page-body-wide">
        <PageHeader
          title={FEED_TEXTS.title}
          description={FEED_TEXTS.description}
          actions={
            <>
              <Button
                variant="secondary"
                onClick={() => {
                  openReels(null);
                }}
              >
                <Clapperboard aria-hidden="true" />
                {FEED_TEXTS.reels}
              </Button>
              <Button variant="primary" onClick={openComposer}>
                <PenSquare aria-hidden="true" />
                {FEED_TEXTS.compose}
              </Button>
            </>
          }
        />
        <div className="feed-columns">
          <section className="feed-stream" aria-label={FEED_TEXTS.title}>
            <div className="feed-stream-bar">
              <ScopeTabs scope={scope} onChange={setScope} listId={listId} />
              <p className="feed-scope-note">{note}</p>
            </div>
            <div id={listId} role="tabpanel" aria-label={note}>
              <FeedStream
                key={scope}
                scope={scope}
                scroller={scroller}
                onCompose={openComposer}
                onOpenReels={openReels}
                seen={seen}
              />
            </div>
          </section>
          <aside className="feed-side" aria-label={FEED_TEXTS.side}>
            <p className="feed-side-label">{FEED_TEXTS.side}</p>
            <button
              type="button"
              className="feed-side-card"
              onClick={() => {
                openReels(null);
              }}
            >
              <Clapperboard aria-hidden="true" />
              <span className="feed-side-title">{FEED_TEXTS.reelsCard}</span>
              <span className="feed-side-line">{FEED_TEXTS.reelsLine}</span>
            </button>
            <div className="feed-side-card">
              <Compass aria-hidden="true" />
              <span className="feed-side-title">{FEED_TEXTS.discoverCard}</span>
              <span className="feed-side-line">{FEED_TEXTS.discoverLine}</span>
              <Button
                variant="secondary"
                onClick={() => {
                  setRail('discover');
                }}
              >
                {FEED_TEXTS.discoverAction}
                <ArrowRight aria-hidden="true" />
              </Button>
            </div>
          </aside>
        </div>
      </div>
      <Suspense fallback={null}>
        {reels.session !== null ? (
          <ReelsViewer
            key={reels.session.id}
            scope={reels.session.value.scope}
            seed={reels.session.value.seed}
            onClose={reels.dismiss}
          />
        ) : null}
        {composer.session !== null ? (
          <PostComposerDialog
            key={composer.session.id}
            mode={composer.session.value}
            onClose={composer.dismiss}
          />
        ) : null}
      </Suspense>
    </main>
  );
}
