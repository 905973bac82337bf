import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  editLastOwnMessage,
  focusTarget,
  handleWorkspaceAction,
  registerFocusTarget,
} from './workspace-actions';

const endings: (() => void)[] = [];

function input(value: string): HTMLInputElement {
  const element = document.createElement('input');
  element.value = value;
  document.body.append(element);
  return element;
}

function registered(element: HTMLElement): () => void {
  const end = registerFocusTarget('chat-search', element);
  endings.push(end);
  return end;
}

afterEach(() => {
  for (const end of endings.splice(0)) end();
  document.body.innerHTML = '';
});

describe('named focus targets', () => {
  it('focuses nothing and says so while no target is drawn', () => {
    expect(focusTarget('chat-search')).toBe(false);
    expect(document.activeElement).toBe(document.body);
  });

  it.each([
    ['focus alone', {}, [0, 0], false],
    ['with its text selected', { select: true }, [0, 4], false],
    ['without scrolling it into view', { preventScroll: true }, [0, 0], true],
  ])('focuses the registered field: %s', (_case, options, selection, preventScroll) => {
    const field = input('Oila');
    field.setSelectionRange(0, 0);
    const focus = vi.spyOn(field, 'focus');
    registered(field);
    expect(focusTarget('chat-search', options)).toBe(true);
    expect(document.activeElement).toBe(field);
    expect(focus).toHaveBeenCalledWith({ preventScroll });
    expect([field.selectionStart, field.selectionEnd]).toEqual(selection);
  });

  it('answers with the latest registration, and the earlier one again once it ends', () => {
    const first = input('');
    const second = input('');
    registered(first);
    const endSecond = registered(second);
    focusTarget('chat-search');
    expect(document.activeElement).toBe(second);
    endSecond();
    focusTarget('chat-search');
    expect(document.activeElement).toBe(first);
  });

  it('keeps each name to its own targets', () => {
    registered(input(''));
    expect(focusTarget('timeline')).toBe(false);
    expect(document.activeElement).toBe(document.body);
  });

  it('ends a registration once, however often its ending runs', () => {
    const field = input('');
    const endFirst = registered(field);
    registered(field);
    endFirst();
    endFirst();
    expect(focusTarget('chat-search')).toBe(true);
  });
});

describe('workspace actions', () => {
  it('reports an action nobody handles as not taken', () => {
    expect(editLastOwnMessage('c1')).toBe(false);
  });

  it('hands the request to the latest handler and returns its answer', () => {
    const earlier = vi.fn(() => true);
    const later = vi.fn(() => false);
    endings.push(handleWorkspaceAction('editLastOwnMessage', earlier));
    const endLater = handleWorkspaceAction('editLastOwnMessage', later);
    expect(editLastOwnMessage('c1')).toBe(false);
    expect(later).toHaveBeenCalledWith('c1');
    expect(earlier).not.toHaveBeenCalled();
    endLater();
    expect(editLastOwnMessage('c2')).toBe(true);
    expect(earlier).toHaveBeenCalledWith('c2');
  });
});
