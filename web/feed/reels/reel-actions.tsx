// The like, comments and share buttons beside a reel, each with its count.
import { Heart, LoaderCircle, MessageCircle, Share2 } from 'lucide-react';
import type { RefObject } from 'react';
import { formatCompactCount } from '../posts/feed-format';
import { REELS_TEXTS } from './reels-texts';

export interface ReelActionsProps {
  readonly liked: boolean;
  readonly likes: number;
  readonly liking: boolean;
  readonly comments: number;
  readonly commentsOpen: boolean;
  readonly commentsButton: RefObject<HTMLButtonElement | null>;
  readonly shares: number;
  readonly sharing: boolean;
  readonly onLike: () => void;
  readonly onComments: () => void;
  readonly onShare: () => void;
}

export function ReelActions({
  liked,
  likes,
  liking,
  comments,
  commentsOpen,
  commentsButton,
  shares,
  sharing,
  onLike,
  onComments,
  onShare,
}: ReelActionsProps) {
  return (
    <div className="reels-actions">
      <button
        type="button"
        className="reels-action"
        aria-pressed={liked}
        aria-busy={liking}
        onClick={onLike}
      >
        {liking ? (
          <LoaderCircle className="feed-spinner" aria-hidden="true" />
        ) : (
          <Heart aria-hidden="true" />
        )}
        <span className="visually-hidden">{liked ? REELS_TEXTS.unlike : REELS_TEXTS.like}</span>
        <span>{formatCompactCount(likes)}</span>
      </button>
      <button
        ref={commentsButton}
        type="button"
        className="reels-action"
        aria-expanded={commentsOpen}
        onClick={onComments}
      >
        <MessageCircle aria-hidden="true" />
        <span className="visually-hidden">{REELS_TEXTS.comments}</span>
        <span>{formatCompactCount(comments)}</span>
      </button>
      <button type="button" className="reels-action" aria-busy={sharing} onClick={onShare}>
        {sharing ? (
          <LoaderCircle className="feed-spinner" aria-hidden="true" />
        ) : (
          <Share2 aria-hidden="true" />
        )}
        <span className="visually-hidden">{REELS_TEXTS.share}</span>
        <span>{formatCompactCount(shares)}</span>
      </button>
    </div>
  );
}
