import { afterEach, describe, expect, it } from 'vitest';
import { globalShortcut, sceneOf, type ShortcutKey, type ShortcutScene } from './global-shortcuts';

const NONE: ShortcutScene = { dialogOpen: false, shortcutsOpen: false, otherModalOpen: false };
const PALETTE: ShortcutScene = { dialogOpen: true, shortcutsOpen: false, otherModalOpen: false };
const SHORTCUTS: ShortcutScene = { dialogOpen: true, shortcutsOpen: true, otherModalOpen: true };
const OTHER: ShortcutScene = { dialogOpen: true, shortcutsOpen: false, otherModalOpen: true };
// A Fluent dialog: aria-modal, no dialog element.
const FLUENT: ShortcutScene = { dialogOpen: false, shortcutsOpen: false, otherModalOpen: true };

function press(key: string, extra: Partial<ShortcutKey> = {}): ShortcutKey {
  return {
    key,
    code: key === '/' ? 'Slash' : `Key${key.toUpperCase()}`,
    ctrlKey: true,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    repeat: false,
    isComposing: false,
    ...extra,
  };
}

describe('globalShortcut', () => {
  it.each<[string, ShortcutKey, ShortcutScene, string | null, boolean | null]>([
    ['Ctrl+K opens the palette', press('k'), NONE, 'toggle-palette', true],
    ['Ctrl+K with Caps Lock', press('K'), NONE, 'toggle-palette', true],
    ['⌘+K', press('k', { ctrlKey: false, metaKey: true }), NONE, 'toggle-palette', true],
    ['Ctrl+K in the open palette closes it', press('k'), PALETTE, 'toggle-palette', true],
    ['Ctrl+K over the new-conversation dialog', press('k'), OTHER, null, null],
    ['Ctrl+K over a Fluent dialog', press('k'), FLUENT, null, null],
    ['Ctrl+Shift+K', press('k', { shiftKey: true }), NONE, null, null],
    ['Ctrl+Alt+K', press('k', { altKey: true }), NONE, null, null],
    ['plain K', press('k', { ctrlKey: false }), NONE, null, null],
    ['held Ctrl+K repeating', press('k', { repeat: true }), NONE, null, null],
    ['Ctrl+K while composing', press('k', { isComposing: true }), NONE, null, null],
    ['Ctrl+N', press('n'), NONE, 'new-conversation', true],
    ['Ctrl+N in the palette', press('n'), PALETTE, 'new-conversation', true],
    ['Ctrl+N over another dialog', press('n'), OTHER, null, null],
    ['Ctrl+/', press('/'), NONE, 'open-shortcuts', true],
    ['Ctrl+/ in the palette keeps its default', press('/'), PALETTE, null, null],
    ['Ctrl+/ over another dialog', press('/'), OTHER, null, null],
    ['a second Ctrl+/ only prevents the default', press('/'), SHORTCUTS, null, true],
    ['Ctrl+/ over a Fluent dialog', press('/'), FLUENT, 'open-shortcuts', true],
    // On a layout where that key types another character, its position still counts.
    ['Ctrl+. on the slash key', press('.', { code: 'Slash' }), NONE, 'open-shortcuts', true],
    ['Ctrl+/ typed elsewhere', press('/', { code: 'Digit7' }), NONE, null, null],
    ['Ctrl+Shift+/', press('/', { shiftKey: true }), NONE, null, null],
    // A Cyrillic layout types "л" and "т" on the K and N keys.
    ['Ctrl+K on a Cyrillic layout', press('л', { code: 'KeyK' }), NONE, 'toggle-palette', true],
    ['Ctrl+N on a Cyrillic layout', press('т', { code: 'KeyN' }), NONE, 'new-conversation', true],
    ['Ctrl+K on a Cyrillic layout over a dialog', press('л', { code: 'KeyK' }), OTHER, null, null],
    ['Ctrl+F is left to its page', press('f'), NONE, null, null],
  ])('%s', (_, key, scene, action, prevent) => {
    const decision = globalShortcut(key, scene);
    expect(decision?.action ?? null).toBe(action);
    expect(decision?.preventDefault ?? null).toBe(prevent);
  });
});

describe('sceneOf', () => {
  afterEach(() => {
    document.body.replaceChildren();
  });

  it.each<[string, string, boolean, ShortcutScene]>([
    ['nothing open', '<dialog></dialog>', false, NONE],
    ['the palette', '<dialog class="command-dialog" open></dialog>', false, PALETTE],
    ['another dialog', '<dialog open></dialog>', false, OTHER],
    ['a Fluent dialog', '<div role="dialog" aria-modal="true"></div>', false, FLUENT],
    ['a non-modal layer', '<div role="dialog" aria-modal="false"></div>', false, NONE],
    ['the shortcuts dialog', '<dialog class="keyboard-shortcuts" open></dialog>', true, SHORTCUTS],
  ])('%s', (_, html, shortcutsOpen, scene) => {
    document.body.innerHTML = html;
    expect(sceneOf(document, shortcutsOpen)).toEqual(scene);
  });
});
