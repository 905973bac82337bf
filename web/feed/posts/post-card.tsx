import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useQueryClient } from '@tanstack/react-query';
import { Heart, MessageCircle, MoreHorizontal, Play, Share2, Trash2 } from 'lucide-react';
import { memo, useState } from 'react';
import { toast } from 'sonner';
import { deletePost, setPostLiked } from '../../service/endpoints';
import type { Post } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { IconButton, joinClassNames } from '../../kit';
import { PostComments } from '../comments/post-comments';
import { refetchFeed, refetchFeedAndReels } from '../feed-keys';
import { FeedPoll } from '../poll/feed-poll';
import { formatClipDuration, formatCompactCount, formatPostTime } from './feed-format';
import { postMediaLayout, type PostMediaLayout } from './post-media';
import { shareAndCopy } from './share-post';

export const POST_CARD_TEXTS = {
  verified: 'Tasdiqlangan',
  followersOnly: ' · Kuzatuvchilar',
  actions: 'Post amallari',
  delete: " Postni o'chirish",
  deleteConfirm: "Post o'chirilsinmi?",
  deleted: "Post o'chirildi",
  deleteFailed: "Postni o'chirib bo'lmadi",
  videoCover: 'Video muqovasi',
  watchInReels: "Reels'da ko'rish",
  photo: 'Post rasmi',
  likes: ' ta yoqtirish',
  noLikes: "Hali yoqtirish yo'q",
  comments: ' izoh ·',
  shares: ' ulashish',
  like: 'Yoqtirish',
  liked: 'Yoqdi',
  likeFailed: "Yoqtirish holatini yangilab bo'lmadi",
  comment: ' Izoh',
  share: ' Ulashish',
} as const;

function PostMedia({ layout, onOpenReels }: { layout: PostMediaLayout; onOpenReels: () => void }) {
  switch (layout.kind) {
    case 'none':
      return null;
    case 'video': {
      const { cover } = layout;
      const picture = cover.thumbUrl ?? (cover.kind === 'VIDEO' ? null : cover.url);
      return (
        <button type="button" className="post-video-cover" onClick={onOpenReels}>
          {picture !== null ? (
            <img src={picture} alt={POST_CARD_TEXTS.videoCover} loading="lazy" decoding="async" />
          ) : (
            <span className="post-video-blank" role="img" aria-label={POST_CARD_TEXTS.videoCover} />
          )}
          <span className="post-video-play" aria-hidden="true">
            <Play />
          </span>
          <span className="post-video-label">{POST_CARD_TEXTS.watchInReels}</span>
          {cover.durationMs !== null ? (
            <span className="post-video-duration">{formatClipDuration(cover.durationMs)}</span>
          ) : null}
        </button>
      );
    }
    case 'photos':
      return (
        <div className={`post-photos post-photos-${String(Math.min(layout.tiles.length, 4))}`}>
          {layout.tiles.map((tile, index) => (
            <div key={tile.id} className="post-photo">
              <img
                src={tile.thumbUrl ?? tile.url ?? ''}
                alt={POST_CARD_TEXTS.photo}
                loading="lazy"
                decoding="async"
              />
              {index === layout.tiles.length - 1 && layout.more > 0 ? (
                <span className="post-photo-more">{`+${String(layout.more)}`}</span>
              ) : null}
            </div>
          ))}
        </div>
      );
  }
}

function PostMenu({ post }: { post: Post }) {
  const client = useQueryClient();
  const remove = async () => {
    if (!window.confirm(POST_CARD_TEXTS.deleteConfirm)) return;
    try {
      await deletePost(post.id);
    } catch {
      toast.error(POST_CARD_TEXTS.deleteFailed);
      return;
    }
    void refetchFeedAndReels(client);
    toast.success(POST_CARD_TEXTS.deleted);
  };
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <IconButton label={POST_CARD_TEXTS.actions} size="sm" className="post-menu-button">
          <MoreHorizontal aria-hidden="true" />
        </IconButton>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          className="post-menu"
          side="bottom"
          align="end"
          aria-label={POST_CARD_TEXTS.actions}
        >
          {post.viewer.isAuthor ? (
            <DropdownMenu.Item className="post-menu-item danger" onSelect={() => void remove()}>
              <Trash2 aria-hidden="true" />
              {POST_CARD_TEXTS.delete}
            </DropdownMenu.Item>
          ) : (
            <DropdownMenu.Item className="post-menu-item" disabled>
              {POST_CARD_TEXTS.actions}
            </DropdownMenu.Item>
          )}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export interface FeedPostCardProps {
  readonly post: Post;
  readonly onOpenReels: (post: Post) => void;
}

function FeedPostCardContent({ post, onOpenReels }: FeedPostCardProps) {
  const client = useQueryClient();
  const [liking, setLiking] = useState(false);
  const [sharing, setSharing] = useState(false);
  const [commentsOpen, setCommentsOpen] = useState(false);
  const { author, stats } = post;

  const toggleLike = async () => {
    setLiking(true);
    try {
      await setPostLiked(post.id, !post.viewer.isLiked);
      await refetchFeed(client);
    } catch {
      toast.error(POST_CARD_TEXTS.likeFailed);
    } finally {
      setLiking(false);
    }
  };
  const share = async () => {
    setSharing(true);
    try {
      const outcome = await shareAndCopy(post, () => refetchFeed(client));
      if (outcome.error) toast.error(outcome.text);
      else toast.success(outcome.text);
    } finally {
      setSharing(false);
    }
  };

  return (
    <article
      className="feed-post"
      data-post-id={post.id}
      aria-labelledby={`post-${post.id}-author`}
    >
      <header className="feed-post-header">
        <Avatar
          src={author.avatarThumbUrl ?? author.avatarUrl}
          name={author.displayName}
          size="md"
        />
        <div className="feed-post-who">
          <p className="feed-post-author" id={`post-${post.id}-author`}>
            {author.displayName}
            {author.isVerified ? (
              <span
                className="feed-verified"
                role="img"
                title={POST_CARD_TEXTS.verified}
                aria-label={POST_CARD_TEXTS.verified}
              >
                ✓
              </span>
            ) : null}
          </p>
          <p className="feed-post-line">
            {author.username !== null ? `@${author.username} · ` : ''}
            <time dateTime={post.publishedAt}>{formatPostTime(post.publishedAt)}</time>
            {post.visibility === 'FOLLOWERS' ? POST_CARD_TEXTS.followersOnly : ''}
          </p>
        </div>
        <PostMenu post={post} />
      </header>
      {post.body !== null && post.body !== '' ? (
        <p className="feed-post-body">{post.body}</p>
      ) : null}
      {post.poll !== null ? <FeedPoll postId={post.id} poll={post.poll} /> : null}
      <PostMedia
        layout={postMediaLayout(post)}
        onOpenReels={() => {
          onOpenReels(post);
        }}
      />
      {post.hashtags.length > 0 ? (
        <p className="feed-post-tags">
          {post.hashtags.map((tag) => (
            <span key={tag}>{`#${tag}`}</span>
          ))}
        </p>
      ) : null}
      <p className="feed-post-stats">
        <span>
          {stats.likes > 0
            ? `${formatCompactCount(stats.likes)}${POST_CARD_TEXTS.likes}`
            : POST_CARD_TEXTS.noLikes}
        </span>
        <span>
          {`${formatCompactCount(stats.comments)}${POST_CARD_TEXTS.comments} ${formatCompactCount(stats.shares)}${POST_CARD_TEXTS.shares}`}
        </span>
      </p>
      <div className="feed-post-actions">
        <button
          type="button"
          className={joinClassNames('feed-post-action', post.viewer.isLiked && 'active')}
          aria-pressed={post.viewer.isLiked}
          disabled={liking}
          onClick={() => void toggleLike()}
        >
          <Heart aria-hidden="true" />
          {post.viewer.isLiked ? POST_CARD_TEXTS.liked : POST_CARD_TEXTS.like}
        </button>
        <button
          type="button"
          className="feed-post-action"
          aria-expanded={commentsOpen}
          onClick={() => {
            setCommentsOpen((open) => !open);
          }}
        >
          <MessageCircle aria-hidden="true" />
          {POST_CARD_TEXTS.comment}
        </button>
        <button
          type="button"
          className="feed-post-action"
          disabled={sharing}
          onClick={() => void share()}
        >
          <Share2 aria-hidden="true" />
          {POST_CARD_TEXTS.share}
        </button>
      </div>
      {commentsOpen ? <PostComments postId={post.id} /> : null}
    </article>
  );
}

/** Kept as drawn while its post is the same object, so a further page draws only its own cards. */
export const FeedPostCard = memo(FeedPostCardContent);
