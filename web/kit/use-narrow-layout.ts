import { useMediaQuery } from './use-media-query';

export const NARROW_LAYOUT_QUERY = '(max-width: 800px)';

/** True while the window is narrow enough for the one-column chat layout. */
export function useNarrowLayout(): boolean {
  return useMediaQuery(NARROW_LAYOUT_QUERY);
}
