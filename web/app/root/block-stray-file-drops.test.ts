// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blockStrayFileDrops } from './block-stray-file-drops';

// The test page has no DragEvent; a plain event with a data transfer stands in for one.
function dragEvent(type: 'dragover' | 'drop', types: string[]) {
  const event = new Event(type, { bubbles: true, cancelable: true });
  const dataTransfer = { types, dropEffect: 'copy' };
  Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
  return { event, dataTransfer };
}

const target = new EventTarget() as Window;
blockStrayFileDrops(target);

afterEach(() => {
  vi.restoreAllMocks();
});

describe('stray file drops', () => {
  it.each([
    ['dragover', ['Files'], true],
    ['drop', ['text/uri-list', 'Files'], true],
    ['drop', ['text/plain'], false],
    ['dragover', [], false],
  ] as const)('a %s carrying %j is refused: %s', (type, types, refused) => {
    const { event, dataTransfer } = dragEvent(type, [...types]);
    target.dispatchEvent(event);

    expect(event.defaultPrevented).toBe(refused);
    expect(dataTransfer.dropEffect).toBe(refused ? 'none' : 'copy');
  });

  it('leaves a drop that a drop zone already handled alone', () => {
    const { event, dataTransfer } = dragEvent('drop', ['Files']);
    event.preventDefault();
    dataTransfer.dropEffect = 'copy';
    target.dispatchEvent(event);

    expect(dataTransfer.dropEffect).toBe('copy');
  });

  it('is installed once per window, however often it is called', () => {
    const other = new EventTarget() as Window;
    const listen = vi.spyOn(other, 'addEventListener');
    blockStrayFileDrops(other);
    blockStrayFileDrops(other);

    expect(listen.mock.calls.map(([type]) => type)).toEqual(['dragover', 'drop']);
  });
});
