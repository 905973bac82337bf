import { useEffect, useLayoutEffect, useRef } from 'react';
import type { Conversation } from '../service/types';
import { workspaceStore } from '../kit/workspace-store';
import { altCandidates, altTarget, type ListRow } from './conversation-list-model';

/** Alt+↑/↓ (with Shift: unread only) moves the selection through the list's rows. */
export function useAltNavigation(
  rows: readonly ListRow[],
  select: (conversation: Conversation) => void,
): void {
  const latest = useRef({ rows, select });
  useLayoutEffect(() => {
    latest.current = { rows, select };
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || event.isComposing) return;
      if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
      if (document.querySelector('dialog[open]') !== null) return;
      const selectedId = workspaceStore.getState().conversationId;
      const candidates = altCandidates(latest.current.rows, selectedId, event.shiftKey);
      const target = altTarget(candidates, selectedId, event.key === 'ArrowDown' ? 1 : -1);
      if (target === null) return;
      event.preventDefault();
      latest.current.select(target);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
    };
  }, []);
}
