// The shell's window-wide keys (Ctrl or ⌘ with K, N and the slash key) as a pure decision, so the
// table of conditions is tested without a page.
import { isShortcutLetter } from '../kit';

export interface ShortcutKey {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
  readonly repeat: boolean;
  readonly isComposing: boolean;
}

/** What is open in the page when the key arrives. */
export interface ShortcutScene {
  /** Any dialog element is open (the palette and the shortcuts dialog included). */
  readonly dialogOpen: boolean;
  readonly shortcutsOpen: boolean;
  /** A dialog element other than the palette, or an aria-modal element that is no dialog element. */
  readonly otherModalOpen: boolean;
}

export type ShortcutAction = 'open-shortcuts' | 'toggle-palette' | 'new-conversation';

/** The action for a key press and whether its default is prevented; null leaves the key alone. */
export function globalShortcut(
  key: ShortcutKey,
  scene: ShortcutScene,
): { readonly action: ShortcutAction | null; readonly preventDefault: boolean } | null {
  if (key.isComposing || key.repeat) return null;
  if (!(key.ctrlKey || key.metaKey) || key.altKey || key.shiftKey) return null;
  // By position, so it works whatever the keyboard layout.
  if (key.code === 'Slash') {
    if (scene.dialogOpen && !scene.shortcutsOpen) return null;
    return { action: scene.shortcutsOpen ? null : 'open-shortcuts', preventDefault: true };
  }
  if (scene.otherModalOpen) return null;
  if (isShortcutLetter(key, 'k')) return { action: 'toggle-palette', preventDefault: true };
  if (isShortcutLetter(key, 'n')) return { action: 'new-conversation', preventDefault: true };
  return null;
}

/** Reads what is open from the document; the palette is the dialog of class "command-dialog". */
export function sceneOf(doc: Document, shortcutsOpen: boolean): ShortcutScene {
  const dialogs = Array.from(doc.querySelectorAll('dialog[open]'));
  const otherDialog = dialogs.some((dialog) => !dialog.classList.contains('command-dialog'));
  const ariaModal = Array.from(doc.querySelectorAll('[aria-modal="true"]')).some(
    (element) => element.tagName !== 'DIALOG',
  );
  return {
    dialogOpen: dialogs.length > 0,
    shortcutsOpen,
    otherModalOpen: otherDialog || ariaModal,
  };
}
