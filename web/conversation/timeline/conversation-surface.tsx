import type { CSSProperties, ReactNode } from 'react';
import { useNarrowLayout } from '../../kit';
import { useWorkspaceStore } from '../../kit/workspace-store';

export interface ConversationSurfaceProps {
  readonly surface: 'list' | 'chat';
  readonly className?: string;
  readonly id?: string;
  readonly style?: CSSProperties;
  readonly children?: ReactNode;
}

/** The chat list or the chat; in the narrow layout only one of the two is shown. */
export function ConversationSurface({
  surface,
  className,
  id,
  style,
  children,
}: ConversationSurfaceProps) {
  const narrow = useNarrowLayout();
  const listShown = useWorkspaceStore((state) => state.inboxOpen || state.conversationId === null);
  const hidden = narrow && (surface === 'list' ? !listShown : listShown);
  const shared = {
    className,
    id,
    style,
    inert: hidden,
    'aria-hidden': hidden ? ('true' as const) : undefined,
  };
  return surface === 'list' ? (
    <aside {...shared}>{children}</aside>
  ) : (
    <section {...shared}>{children}</section>
  );
}
