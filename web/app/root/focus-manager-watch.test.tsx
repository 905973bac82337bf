import { FluentProvider, useArrowNavigationGroup } from '@fluentui/react-components';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { concernsFocusManager, narrowFocusManagerWatch } from './focus-manager-watch';

function element(html: string): Element {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  const first = holder.firstElementChild;
  if (first === null) throw new Error(`no element in ${html}`);
  return first;
}

function row(cells: number): HTMLElement {
  const node = document.createElement('div');
  node.className = 'row';
  for (let index = 0; index < cells; index += 1) {
    const cell = document.createElement('span');
    cell.textContent = `katak ${String(index)}`;
    node.append(cell);
  }
  return node;
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.body.removeAttribute('data-tabster');
});

describe('concernsFocusManager', () => {
  const rootPart = () => {
    document.body.setAttribute('data-tabster', '{"root":{}}');
    const list = document.createElement('div');
    document.body.append(list);
    return list;
  };
  const arrowGroup = () => {
    const group = element(`<div data-tabster='{"mover":{}}'><p></p></div>`);
    document.body.append(group);
    return group.firstElementChild ?? group;
  };

  it.each([
    ['a plain row under the root part', () => row(3), rootPart, false],
    ['a plain row with no part at all', () => row(3), () => document.createElement('div'), false],
    ['a text node', () => document.createTextNode('matn'), rootPart, false],
    [
      'an element carrying the attribute',
      () => element(`<div data-tabster='{}'></div>`),
      rootPart,
      true,
    ],
    [
      'a row holding such an element deep down',
      () => element(`<div><p><span data-tabster='{"focusable":{}}'></span></p></div>`),
      rootPart,
      true,
    ],
    ['a plain row inside an arrow-key group', () => row(3), arrowGroup, true],
    ['a plain element under the document itself', () => row(1), () => document, false],
  ])('%s: %s', (_, node, parent, expected) => {
    expect(concernsFocusManager(node(), parent())).toBe(expected);
  });
});

// The manager exists once something uses it, as the title bar's menu does.
function FocusManagerUser({ children }: { readonly children?: ReactNode }) {
  return <div {...useArrowNavigationGroup({ axis: 'vertical' })}>{children}</div>;
}

describe('the narrowed focus manager', () => {
  it('walks an added or dropped subtree only when it holds something of the manager', async () => {
    narrowFocusManagerWatch(window);
    render(
      <FluentProvider>
        <FocusManagerUser />
        <div className="list" />
      </FluentProvider>,
    );
    // The manager starts watching, and marks the body as its root, a little after it is created.
    await waitFor(() => {
      expect(document.body).toHaveAttribute('data-tabster');
    });
    const list = document.querySelector('.list');
    if (list === null) throw new Error('no list');
    const walks = vi.spyOn(document, 'createTreeWalker');
    const plain = row(20);
    const holding = row(20);
    holding.append(element(`<span data-tabster='{"focusable":{}}'></span>`));
    const walked = (node: Node) => walks.mock.calls.filter(([root]) => root === node).length;

    for (const change of [
      () => {
        list.append(plain, holding);
      },
      () => {
        plain.remove();
        holding.remove();
      },
    ]) {
      walks.mockClear();
      await act(async () => {
        change();
        await new Promise((resolve) => setTimeout(resolve, 0));
      });
      expect(walked(plain)).toBe(0);
      expect(walked(holding)).toBe(1);
    }
  });
});
