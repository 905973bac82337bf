// Who posted the reel, when, and how often it was seen.
import type { Post } from '../../service/types';
import { Avatar } from '../../kit/avatars';
import { formatCompactCount, formatPostTime } from '../posts/feed-format';
import { REELS_TEXTS } from './reels-texts';

export function ReelAuthor({ post }: { readonly post: Post }) {
  return (
    <div className="reels-author">
      <Avatar
        src={post.author.avatarThumbUrl ?? post.author.avatarUrl}
        name={post.author.displayName}
        size="sm"
      />
      <div>
        <p className="reels-author-name">
          {post.author.displayName}
          {post.author.isVerified ? (
            <span
              className="feed-verified"
              title="Tasdiqlangan"
              role="img"
              aria-label="Tasdiqlangan"
            >
              ✓
            </span>
          ) : null}
        </p>
        <p className="reels-author-line">
          {`${formatPostTime(post.publishedAt)} · ${formatCompactCount(post.stats.views)}${REELS_TEXTS.views}`}
        </p>
      </div>
    </div>
  );
}
