// The reel's comments, in a drawer beside the video.
import { X } from 'lucide-react';
import type { Post } from '../../service/types';
import { IconButton } from '../../kit';
import { PostComments } from '../comments/post-comments';
import { formatCompactCount } from '../posts/feed-format';
import { REELS_TEXTS } from './reels-texts';

export function ReelCommentsDrawer({
  post,
  onClose,
}: {
  readonly post: Post;
  readonly onClose: () => void;
}) {
  return (
    <aside className="reels-drawer" aria-label={REELS_TEXTS.comments}>
      <header className="reels-drawer-header">
        <h2>{REELS_TEXTS.drawerTitle}</h2>
        <span>{`${formatCompactCount(post.stats.comments)}${REELS_TEXTS.drawerCount}`}</span>
        <IconButton label={REELS_TEXTS.drawerClose} size="sm" onClick={onClose}>
          <X aria-hidden="true" />
        </IconButton>
      </header>
      <PostComments postId={post.id} autoFocus />
    </aside>
  );
}
