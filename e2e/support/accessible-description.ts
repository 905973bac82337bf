// What Chromium's accessibility tree gives an element as its description: what a screen reader
// says after the element's name (a refused button's reason).
import type { Locator } from 'playwright-core';

const MARK = '__describedTarget';

interface AxNode {
  readonly description?: { readonly value?: unknown };
}

export async function accessibleDescription(target: Locator): Promise<string> {
  const page = target.page();
  const cdp = await page.context().newCDPSession(page);
  try {
    // The element, handed to the protocol through a name the page holds for a moment.
    await target.evaluate((element, mark) => {
      Reflect.set(window, mark, element);
    }, MARK);
    const found = (await cdp.send('Runtime.evaluate', { expression: `window.${MARK}` })) as {
      result: { objectId?: string };
    };
    const objectId = found.result.objectId;
    if (objectId === undefined) throw new Error('the element was not found again');
    const { nodes } = (await cdp.send('Accessibility.getPartialAXTree', {
      objectId,
      fetchRelatives: false,
    })) as { nodes: AxNode[] };
    const value = nodes[0]?.description?.value;
    return typeof value === 'string' ? value : '';
  } finally {
    await page.evaluate((mark) => Reflect.deleteProperty(window, mark), MARK);
    await cdp.detach();
  }
}
