import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { readStoredSidebarWidth, workspaceStore } from '../../kit/workspace-store';
import { SidebarResizer } from './sidebar-resizer';
import { installPointerCapture, renderInShell, resetWorkspace } from './desktop.test-support';

const handle = () => screen.getByRole('separator', { name: 'Chatlar paneli kengligi' });
const width = () => workspaceStore.getState().sidebarWidth;

beforeAll(installPointerCapture);

beforeEach(() => {
  localStorage.clear();
  resetWorkspace();
  renderInShell(<SidebarResizer />);
});

afterEach(cleanup);

describe('SidebarResizer', () => {
  it('is a focusable vertical separator controlling the chat list, with its range and width', () => {
    expect(handle()).toHaveAttribute('tabindex', '0');
    expect(handle()).toHaveAttribute('aria-controls', 'conversation-sidebar');
    expect(handle()).toHaveAttribute('aria-orientation', 'vertical');
    expect(handle()).toHaveAttribute('aria-valuemin', '264');
    expect(handle()).toHaveAttribute('aria-valuemax', '420');
    expect(handle()).toHaveAttribute('aria-valuenow', '316');
    expect(handle()).toHaveAttribute(
      'title',
      "Panel kengligini o'zgartirish. Tiklash uchun ikki marta bosing.",
    );
  });

  it.each([
    ['ArrowLeft', 300],
    ['ArrowRight', 332],
    ['Home', 264],
    ['End', 420],
  ])('%s sets the width to %d and takes the key', (key, expected) => {
    const event = fireEvent.keyDown(handle(), { key });

    expect(event).toBe(false);
    expect(width()).toBe(expected);
    expect(handle()).toHaveAttribute('aria-valuenow', String(expected));
  });

  it('leaves other keys alone', () => {
    expect(fireEvent.keyDown(handle(), { key: 'ArrowUp' })).toBe(true);
    expect(width()).toBe(316);
  });

  it('stops at either end when dragged beyond it, and keeps the width for the next start', () => {
    fireEvent.pointerDown(handle(), { pointerId: 1, button: 0, clientX: 400 });
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 450 });
    expect(width()).toBe(366);
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 900 });
    expect(width()).toBe(420);
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: -200 });
    expect(width()).toBe(264);
    fireEvent.pointerUp(handle(), { pointerId: 1, clientX: -200 });

    // After the release, moving the pointer no longer resizes.
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 400 });
    expect(width()).toBe(264);
    expect(readStoredSidebarWidth()).toBe(264);
  });

  it('ignores presses of other buttons and moves of other pointers', () => {
    fireEvent.pointerDown(handle(), { pointerId: 1, button: 2, clientX: 400 });
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 450 });
    expect(width()).toBe(316);

    fireEvent.pointerDown(handle(), { pointerId: 1, button: 0, clientX: 400 });
    fireEvent.pointerMove(handle(), { pointerId: 2, clientX: 450 });
    expect(width()).toBe(316);
    fireEvent.pointerCancel(handle(), { pointerId: 1 });
    fireEvent.pointerMove(handle(), { pointerId: 1, clientX: 450 });
    expect(width()).toBe(316);
  });

  it('restores 316 on a double click', () => {
    fireEvent.keyDown(handle(), { key: 'End' });
    fireEvent.doubleClick(handle());
    expect(width()).toBe(316);
  });
});
