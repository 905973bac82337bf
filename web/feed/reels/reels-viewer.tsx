import { useQueryClient } from '@tanstack/react-query';
import { ChevronDown, ChevronUp, Clapperboard, LoaderCircle, X } from 'lucide-react';
import {
  useEffect,
  useId,
  useRef,
  useState,
  type KeyboardEvent,
  type TouchEvent,
  type WheelEvent,
} from 'react';
import { setPostLiked, type FeedScope } from '../../service/endpoints';
import type { Post } from '../../service/types';
import { Button, DIALOG_AUTOFOCUS_ATTRIBUTE, IconButton, useModalDialog } from '../../kit';
import { refetchFeedAndReels, useReelPosts } from '../feed-keys';
import { reelVideoOf } from '../posts/post-media';
import { shareAndCopy } from '../posts/share-post';
import {
  arrowStep,
  LOAD_AHEAD,
  reelList,
  steppedIndex,
  swipeStep,
  wheelStep,
} from './reel-navigation';
import { ReelActions } from './reel-actions';
import { ReelAuthor } from './reel-author';
import { ReelCaption } from './reel-caption';
import { ReelCommentsDrawer } from './reel-comments-drawer';
import { ReelVideo } from './reel-video';
import { nameWithShownText, REELS_TEXTS } from './reels-texts';

interface Override {
  readonly liked?: boolean;
  readonly likes?: number;
  readonly shares?: number;
}

interface Feedback {
  readonly postId: string;
  readonly text: string;
  readonly error: boolean;
}

export interface ReelsViewerProps {
  readonly scope: FeedScope;
  readonly seed: Post | null;
  readonly onClose: () => void;
}

/** The video posts of a scope one at a time, over the page. */
export default function ReelsViewer({ scope, seed, onClose }: ReelsViewerProps) {
  const client = useQueryClient();
  const reels = useReelPosts(scope);
  const { dialogRef, close } = useModalDialog(onClose);
  const titleId = useId();
  const list = reelList(seed, reels.data?.pages.map((page) => page.items) ?? []);
  const [rawIndex, setIndex] = useState(0);
  const index = Math.min(rawIndex, Math.max(0, list.length - 1));
  const post = list[index];
  const [overrides, setOverrides] = useState<ReadonlyMap<string, Override>>(new Map());
  const [drawerPostId, setDrawerPostId] = useState<string | null>(null);
  const [captionExpanded, setCaptionExpanded] = useState(false);
  const [feedback, setFeedback] = useState<Feedback | null>(null);
  const [liking, setLiking] = useState(false);
  const [sharing, setSharing] = useState(false);
  const [retryRefetch, setRetryRefetch] = useState(false);
  const lastWheel = useRef<number | null>(null);
  const touchStart = useRef<number | null>(null);
  const retryAsker = useRef<HTMLElement | null>(null);
  const video = useRef<HTMLVideoElement | null>(null);
  const commentsButton = useRef<HTMLButtonElement>(null);
  const captionButton = useRef<HTMLButtonElement>(null);
  const retryButton = useRef<HTMLButtonElement>(null);
  const nextButton = useRef<HTMLButtonElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);

  const nextPageFailed = reels.isFetchNextPageError;
  const refetchFailed = reels.isRefetchError;
  const loadingPage = reels.isFetchingNextPage || (retryRefetch && reels.isRefetching);
  const hasMore = reels.hasNextPage;

  // Two ahead of the end, the next page; never over a failure or a running load.
  useEffect(() => {
    if (list.length === 0 || index < list.length - LOAD_AHEAD) return;
    if (!hasMore || reels.isFetching || nextPageFailed || refetchFailed) return;
    void reels.fetchNextPage({ cancelRefetch: false });
  }, [index, list.length, hasMore, reels, nextPageFailed, refetchFailed]);

  // When a load the viewer asked for ends, the focus goes where the viewer can go on from.
  const wasLoading = useRef(false);
  useEffect(() => {
    if (loadingPage) {
      wasLoading.current = true;
      return;
    }
    if (!wasLoading.current) return;
    wasLoading.current = false;
    const asker = retryAsker.current;
    retryAsker.current = null;
    if (asker === null) return;
    const active = document.activeElement;
    if (!(active === null || active === document.body || active === retryButton.current)) return;
    if (nextPageFailed || refetchFailed) retryButton.current?.focus();
    else if (nextButton.current !== null && !nextButton.current.disabled)
      nextButton.current.focus();
    else closeButton.current?.focus();
  }, [loadingPage, nextPageFailed, refetchFailed]);

  const step = (by: number) => {
    const next = steppedIndex(index, by, list.length);
    if (next === null) return;
    setIndex(next);
    setCaptionExpanded(false);
    setDrawerPostId(null);
    retryAsker.current = null;
  };

  const escape = () => {
    const fullscreen = document.fullscreenElement;
    if (fullscreen !== null && dialogRef.current?.contains(fullscreen) === true) {
      document.exitFullscreen().catch(() => {
        if (post) setFeedback({ postId: post.id, text: REELS_TEXTS.fullscreenFailed, error: true });
      });
      return;
    }
    if (drawerPostId !== null) {
      setDrawerPostId(null);
      commentsButton.current?.focus();
      return;
    }
    if (captionExpanded) {
      setCaptionExpanded(false);
      captionButton.current?.focus();
      return;
    }
    video.current?.pause();
    close();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key === 'Escape') {
      // Handled here, so the dialog's own cancel never closes it past the ladder.
      event.preventDefault();
      event.stopPropagation();
      escape();
      return;
    }
    const by = arrowStep(event, event.target instanceof Element ? event.target : null);
    if (by === 0) return;
    event.preventDefault();
    step(by);
  };

  const onWheel = (event: WheelEvent<HTMLDivElement>) => {
    const at = event.timeStamp;
    const by = wheelStep(event.deltaY, at, lastWheel.current);
    if (by === 0) return;
    lastWheel.current = at;
    step(by);
  };

  const onTouchStart = (event: TouchEvent<HTMLDivElement>) => {
    const target = event.target;
    if (target instanceof Element && target.closest('button, input, textarea, select') !== null) {
      touchStart.current = null;
      return;
    }
    touchStart.current = event.touches[0]?.clientY ?? null;
  };
  const onTouchEnd = (event: TouchEvent<HTMLDivElement>) => {
    const start = touchStart.current;
    touchStart.current = null;
    const end = event.changedTouches[0]?.clientY;
    if (start === null || end === undefined) return;
    const by = swipeStep(start, end);
    if (by !== 0) step(by);
  };

  const override = post ? overrides.get(post.id) : undefined;
  const liked = override?.liked ?? post?.viewer.isLiked ?? false;
  const likes = override?.likes ?? post?.stats.likes ?? 0;
  const shares = override?.shares ?? post?.stats.shares ?? 0;
  const setOverride = (postId: string, change: Override) => {
    setOverrides((current) => new Map(current).set(postId, { ...current.get(postId), ...change }));
  };

  const toggleLike = async () => {
    if (!post || liking) return;
    setFeedback(null);
    // The refetch that follows is not a retry of the pages.
    setRetryRefetch(false);
    setLiking(true);
    try {
      const answer = await setPostLiked(post.id, !liked);
      setOverride(post.id, { liked: answer.liked, likes: answer.likeCount });
      void refetchFeedAndReels(client);
    } catch {
      setFeedback({ postId: post.id, text: REELS_TEXTS.likeFailed, error: true });
    } finally {
      setLiking(false);
    }
  };

  const share = async () => {
    if (!post || sharing) return;
    setFeedback(null);
    setRetryRefetch(false);
    setSharing(true);
    try {
      const outcome = await shareAndCopy(post, () => Promise.resolve(), REELS_TEXTS.shareFailed);
      if (outcome.shares !== null) {
        setOverride(post.id, { shares: outcome.shares });
        void refetchFeedAndReels(client);
      }
      setFeedback({ postId: post.id, text: outcome.text, error: outcome.error });
    } finally {
      setSharing(false);
    }
  };

  const retryLoad = (event: { currentTarget: HTMLElement }) => {
    if (loadingPage || reels.isFetching) return;
    retryAsker.current = event.currentTarget;
    if (nextPageFailed) {
      void reels.fetchNextPage({ cancelRefetch: false });
      return;
    }
    setRetryRefetch(true);
    void reels.refetch();
  };

  const medium = post ? reelVideoOf(post) : undefined;
  const pageFeedback = reels.isFetchingNextPage
    ? REELS_TEXTS.nextLoading
    : retryRefetch && reels.isRefetching
      ? REELS_TEXTS.refreshing
      : nextPageFailed
        ? REELS_TEXTS.nextFailed
        : refetchFailed && retryRefetch
          ? REELS_TEXTS.refreshFailed
          : null;
  const pageFailed = !loadingPage && (nextPageFailed || (refetchFailed && retryRefetch));
  const reloadText = loadingPage ? REELS_TEXTS.reloading : REELS_TEXTS.retry;
  const shownFeedback = feedback !== null && post?.id === feedback.postId ? feedback : null;

  return (
    <dialog
      ref={dialogRef}
      className="reels-viewer"
      aria-labelledby={titleId}
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        escape();
      }}
    >
      <header className="reels-header">
        <p className="reels-brand" id={titleId}>
          <Clapperboard aria-hidden="true" />
          <span className="visually-hidden">{REELS_TEXTS.name}</span>
          <span aria-hidden="true">{REELS_TEXTS.brand}</span>
        </p>
        {list.length > 0 ? (
          <p className="reels-position">
            {`${String(index + 1)} / ${String(list.length)}${hasMore ? '+' : ''}`}
          </p>
        ) : null}
        <IconButton
          ref={closeButton}
          label={REELS_TEXTS.close}
          className="reels-close"
          {...{ [DIALOG_AUTOFOCUS_ATTRIBUTE]: '' }}
          onClick={() => {
            video.current?.pause();
            close();
          }}
        >
          <X aria-hidden="true" />
        </IconButton>
      </header>
      {post === undefined ? (
        <div className="reels-state">
          {reels.isPending ? (
            <p role="status">
              <LoaderCircle className="feed-spinner" aria-hidden="true" />
              {REELS_TEXTS.loading}
            </p>
          ) : reels.isError ? (
            <div role="alert">
              <p>{REELS_TEXTS.failed}</p>
              <Button onClick={() => void reels.refetch()}>{REELS_TEXTS.retry}</Button>
            </div>
          ) : (
            <div>
              <p>{REELS_TEXTS.empty}</p>
              <Button onClick={close}>{REELS_TEXTS.back}</Button>
            </div>
          )}
        </div>
      ) : (
        <div className="reels-body">
          <div
            className="reels-stage"
            onWheel={onWheel}
            onTouchStart={onTouchStart}
            onTouchEnd={onTouchEnd}
          >
            {medium !== undefined ? (
              <ReelVideo
                key={post.id}
                medium={medium}
                videoRef={(element) => {
                  video.current = element;
                }}
              />
            ) : (
              <p className="reels-no-video">{REELS_TEXTS.noVideo}</p>
            )}
            <div className="reels-overlay">
              <ReelAuthor post={post} />
              {post.body !== null && post.body !== '' ? (
                <ReelCaption
                  key={post.id}
                  body={post.body}
                  expanded={captionExpanded}
                  onExpandedChange={setCaptionExpanded}
                  buttonRef={captionButton}
                />
              ) : null}
            </div>
            <ReelActions
              liked={liked}
              likes={likes}
              liking={liking}
              comments={post.stats.comments}
              commentsOpen={drawerPostId === post.id}
              commentsButton={commentsButton}
              shares={shares}
              sharing={sharing}
              onLike={() => void toggleLike()}
              onComments={() => {
                setDrawerPostId((current) => (current === post.id ? null : post.id));
              }}
              onShare={() => void share()}
            />
          </div>
          {shownFeedback !== null ? (
            <p
              className={shownFeedback.error ? 'reels-feedback error' : 'reels-feedback'}
              role={shownFeedback.error ? 'alert' : 'status'}
            >
              {shownFeedback.text}
            </p>
          ) : null}
          {pageFeedback !== null ? (
            <div className="reels-page-feedback" role={pageFailed ? 'alert' : 'status'}>
              <p>{pageFeedback}</p>
              <button
                ref={retryButton}
                type="button"
                className="reels-reload"
                aria-label={nameWithShownText(reloadText, REELS_TEXTS.reload)}
                onClick={retryLoad}
              >
                {reloadText}
              </button>
            </div>
          ) : null}
          <nav className="reels-navigation" aria-label={REELS_TEXTS.navigation}>
            <IconButton
              label={REELS_TEXTS.previous}
              disabled={index === 0}
              onClick={() => {
                step(-1);
              }}
            >
              <ChevronUp aria-hidden="true" />
            </IconButton>
            <kbd aria-hidden="true">↑</kbd>
            <kbd aria-hidden="true">↓</kbd>
            <IconButton
              ref={nextButton}
              label={REELS_TEXTS.next}
              disabled={index >= list.length - 1}
              onClick={() => {
                step(1);
              }}
            >
              <ChevronDown aria-hidden="true" />
            </IconButton>
          </nav>
          {drawerPostId === post.id ? (
            <ReelCommentsDrawer
              post={post}
              onClose={() => {
                setDrawerPostId(null);
                commentsButton.current?.focus();
              }}
            />
          ) : null}
        </div>
      )}
    </dialog>
  );
}
