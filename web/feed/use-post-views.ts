// Views are recorded for the posts the user could see: the list also draws posts some way above
// and below the visible part, so what it has drawn is not what was in view.
import { useCallback, useEffect, useRef } from 'react';
import { recordPostViews } from '../service/endpoints';

/** Names on each row element the post it shows. */
const VIEWED_POST_ATTRIBUTE = 'data-viewed-post';

/**
 * The ids not yet reported, added to `seen`; the caller gives them back on failure so they are
 * sent again when they next come into view.
 */
export function unseenPosts(ids: readonly string[], seen: Set<string>): string[] {
  const fresh = [...new Set(ids)].filter((id) => !seen.has(id));
  for (const id of fresh) seen.add(id);
  return fresh;
}

/**
 * A ref for the row of each post: the posts whose rows come into the window's visible area (past
 * every scrolling ancestor's edge) are sent once per page, in one request per change.
 */
export function usePostViews(
  seen: Set<string>,
): (row: HTMLElement | null) => (() => void) | undefined {
  const observer = useRef<IntersectionObserver | null>(null);
  // The one observer outlives renders; it reads the set the page holds now.
  const seenNow = useRef(seen);
  useEffect(() => {
    seenNow.current = seen;
  }, [seen]);
  useEffect(
    () => () => {
      observer.current?.disconnect();
      observer.current = null;
    },
    [],
  );
  return useCallback((row: HTMLElement | null) => {
    if (row === null) return undefined;
    observer.current ??= new IntersectionObserver((entries) => {
      const inView = entries.flatMap((entry) => {
        const id = entry.target.getAttribute(VIEWED_POST_ATTRIBUTE);
        // Touching the edge is not in view.
        return entry.isIntersecting && entry.intersectionRatio > 0 && id !== null ? [id] : [];
      });
      const reported = seenNow.current;
      const ids = unseenPosts(inView, reported);
      if (ids.length === 0) return;
      recordPostViews(ids).catch(() => {
        for (const id of ids) reported.delete(id);
      });
    });
    const watching = observer.current;
    watching.observe(row);
    return () => {
      watching.unobserve(row);
    };
  }, []);
}
