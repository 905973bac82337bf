import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { registerFocusTarget } from '../../kit/workspace-actions';
import { workspaceStore } from '../../kit/workspace-store';
import { restoreWorkspaceFocus } from './chat-workspace';
import { resetWorkspace } from './desktop.test-support';

type Focused = 'page' | 'visible button' | 'inert button' | 'hidden button';

interface Case {
  readonly dialogOpen: boolean;
  readonly focused: Focused;
  readonly narrow: boolean;
  readonly conversationId: string | null;
  /** The element focused afterwards; "page" when focus stayed on the body. */
  readonly expected: 'page' | 'button' | 'heading' | 'list search';
}

let unregisterSearch = (): void => undefined;

/** The workspace's focus targets, and a button the person may have focused. */
function drawWorkspace(focused: Focused, dialogOpen: boolean): HTMLButtonElement {
  document.body.innerHTML = `
    <div class="sidebar-search"><input aria-label="Suhbatlarni qidirish"></div>
    <div id="holder"><button type="button">Tanlangan</button></div>
    <header id="conversation-heading" tabindex="-1">Oila</header>
    ${dialogOpen ? '<dialog open><p>Ochiq oyna</p></dialog>' : ''}`;
  const button = document.querySelector('button');
  if (button === null) throw new Error('no button drawn');
  const search = document.querySelector<HTMLElement>('.sidebar-search input');
  if (search !== null) unregisterSearch = registerFocusTarget('chat-search', search);
  // jsdom lays nothing out; a shown element has boxes.
  button.getClientRects = () => [new DOMRect(0, 0, 80, 24)] as unknown as DOMRectList;
  if (focused === 'inert button') document.getElementById('holder')?.setAttribute('inert', '');
  if (focused === 'hidden button') button.style.visibility = 'hidden';
  if (focused !== 'page') button.focus();
  return button;
}

beforeEach(resetWorkspace);
afterEach(() => {
  unregisterSearch();
  document.body.innerHTML = '';
});

describe('workspace focus restoration', () => {
  it.each<[string, Case]>([
    [
      'a dialog is open: focus fallen to the page stays there',
      { dialogOpen: true, focused: 'page', narrow: false, conversationId: 'c1', expected: 'page' },
    ],
    [
      'a dialog is open in the narrow list: the search is not focused either',
      { dialogOpen: true, focused: 'page', narrow: true, conversationId: null, expected: 'page' },
    ],
    [
      'a dialog is open: a focused element keeps focus',
      {
        dialogOpen: true,
        focused: 'visible button',
        narrow: false,
        conversationId: 'c1',
        expected: 'button',
      },
    ],
    [
      'something visible is focused',
      {
        dialogOpen: false,
        focused: 'visible button',
        narrow: false,
        conversationId: 'c1',
        expected: 'button',
      },
    ],
    [
      'the focused element is inside an inert subtree',
      {
        dialogOpen: false,
        focused: 'inert button',
        narrow: false,
        conversationId: 'c1',
        expected: 'heading',
      },
    ],
    [
      'the focused element is hidden',
      {
        dialogOpen: false,
        focused: 'hidden button',
        narrow: false,
        conversationId: 'c1',
        expected: 'heading',
      },
    ],
    [
      'focus fell to the page with a conversation shown',
      {
        dialogOpen: false,
        focused: 'page',
        narrow: false,
        conversationId: 'c1',
        expected: 'heading',
      },
    ],
    [
      'focus fell to the page in the narrow list',
      {
        dialogOpen: false,
        focused: 'page',
        narrow: true,
        conversationId: null,
        expected: 'list search',
      },
    ],
  ])('%s', (_case, { dialogOpen, focused, narrow, conversationId, expected }) => {
    workspaceStore.setState({ conversationId });
    const button = drawWorkspace(focused, dialogOpen);
    restoreWorkspaceFocus(narrow);
    const targets = {
      page: document.body,
      button,
      heading: document.getElementById('conversation-heading'),
      'list search': document.querySelector('.sidebar-search input'),
    };
    expect(document.activeElement).toBe(targets[expected]);
  });
});
