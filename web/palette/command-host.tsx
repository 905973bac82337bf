import { lazy, Suspense, useEffect, useSyncExternalStore } from 'react';
import {
  setCommandOpen,
  setNewConversationOpen,
  setShortcutsOpen,
  useWorkspaceStore,
  workspaceStore,
} from '../kit/workspace-store';
import { globalShortcut, sceneOf } from './global-shortcuts';
import { paletteOpenings, subscribePaletteOpenings } from './palette-openings';

const CommandPalette = lazy(() => import('./command-palette'));
const KeyboardShortcutsDialog = lazy(() => import('./keyboard-shortcuts-dialog'));

function onKeyDown(event: KeyboardEvent) {
  const { commandOpen, shortcutsOpen } = workspaceStore.getState();
  const decision = globalShortcut(event, sceneOf(document, shortcutsOpen));
  if (decision === null) return;
  if (decision.preventDefault) event.preventDefault();
  switch (decision.action) {
    case 'open-shortcuts':
      setShortcutsOpen(true);
      return;
    case 'toggle-palette':
      setCommandOpen(!commandOpen);
      return;
    case 'new-conversation':
      setCommandOpen(false);
      setNewConversationOpen(true);
      return;
    case null:
      return;
  }
}

/**
 * The window's Ctrl+K, Ctrl+N and Ctrl+/ on every page, and the palette and the shortcuts
 * dialog, each loaded the first time it opens.
 */
export function CommandHost() {
  const commandOpen = useWorkspaceStore((state) => state.commandOpen);
  const shortcutsOpen = useWorkspaceStore((state) => state.shortcutsOpen);
  // A new palette for every opening, so it starts empty even when closed and opened in one go.
  const openings = useSyncExternalStore(subscribePaletteOpenings, paletteOpenings);
  useEffect(() => {
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
    };
  }, []);
  return (
    <Suspense fallback={null}>
      {commandOpen ? <CommandPalette key={openings} /> : null}
      {shortcutsOpen ? <KeyboardShortcutsDialog /> : null}
    </Suspense>
  );
}
