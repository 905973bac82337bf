// Fluent's focus manager (Tabster) watches the whole document, and for every node added or
// removed it walks the node's subtree in script, element by element, looking for its own
// attribute. The long lists add and drop whole rows on every scroll step and filter switch, and
// the rows carry none of it, so on those paths the walk is pure cost (about ten thousand elements
// for one round trip through a long conversation). The manager takes its DOM primitives from a
// hook on the window; through it, the document-wide watcher it creates passes on only the nodes
// the manager can act on. Everything else about the manager is unchanged.

const ATTRIBUTE = 'data-tabster';
const SELECTOR = `[${ATTRIBUTE}]`;

// Node types by number: a late record may arrive where the page's globals are already gone.
const ELEMENT_NODE = 1;
const DOCUMENT_NODE = 9;

function isElement(node: Node): node is Element {
  return node.nodeType === ELEMENT_NODE;
}

type WatcherFactory = (callback: MutationCallback) => MutationObserver;

interface FocusManagerDomHooks {
  createMutationObserver?: WatcherFactory;
  [primitive: string]: unknown;
}

declare global {
  interface Window {
    // Read by Fluent when it creates the focus manager of the window.
    __tabsterShadowDOMAPI?: FocusManagerDomHooks;
  }
}

function carriesAttribute(node: Node): boolean {
  return isElement(node) && (node.hasAttribute(ATTRIBUTE) || node.querySelector(SELECTOR) !== null);
}

// The document's own root part (on the body) spans everything and does not count.
function insidePart(parent: Node): boolean {
  if (!isElement(parent)) return false;
  const part = parent.closest(SELECTOR);
  return part !== null && part !== parent.ownerDocument.body;
}

/**
 * Whether the focus manager has anything to do with `node`, added to or removed from `parent`:
 * it keeps state only for elements that carry its attribute, plus the plain elements inside one
 * of its parts (a menu's arrow-key group, a modal), so a subtree outside any part and without
 * the attribute is nothing to it.
 */
export function concernsFocusManager(node: Node, parent: Node): boolean {
  return isElement(node) && (carriesAttribute(node) || insidePart(parent));
}

// Stands in for the nodes left out of a record, so the manager still learns that the parent's
// children changed (it keeps its own focus stops in place by that), and costs it nothing.
const PLACEHOLDER: Node | null =
  typeof document === 'undefined' ? null : document.createComment('');

/** The nodes of `nodes` that carry the attribute, or null when that is all of them. */
function needed(nodes: NodeList): Node[] | null {
  let kept: Node[] | null = null;
  for (let index = 0; index < nodes.length; index += 1) {
    const node = nodes[index];
    if (node === undefined) continue;
    if (carriesAttribute(node)) kept?.push(node);
    // The first node left out: from here on the list differs from the record's.
    else kept ??= Array.from(nodes).slice(0, index);
  }
  if (kept === null) return null;
  return kept.length === 0 && PLACEHOLDER !== null ? [PLACEHOLDER] : kept;
}

function narrowed(record: MutationRecord): MutationRecord {
  if (record.type !== 'childList' || insidePart(record.target)) return record;
  const added = needed(record.addedNodes);
  const removed = needed(record.removedNodes);
  if (added === null && removed === null) return record;
  // The manager reads only these fields of a record, and only iterates its node lists.
  const copy = {
    type: record.type,
    target: record.target,
    attributeName: record.attributeName,
    addedNodes: added ?? record.addedNodes,
    removedNodes: removed ?? record.removedNodes,
  };
  return copy as unknown as MutationRecord;
}

/** A MutationObserver that, while it watches a whole document, hands on narrowed records. */
class FocusManagerWatcher extends MutationObserver {
  private wholeDocument = false;

  constructor(callback: MutationCallback) {
    super(function onDocumentMutations(records, observer) {
      const narrow = observer instanceof FocusManagerWatcher && observer.wholeDocument;
      callback(narrow ? records.map(narrowed) : records, observer);
    });
  }

  override observe(target: Node, options?: MutationObserverInit): void {
    // The manager's other watchers (over one part) see every node, as they need to.
    this.wholeDocument = target.nodeType === DOCUMENT_NODE && options?.subtree === true;
    super.observe(target, options);
  }
}

/**
 * Makes the focus manager that Fluent creates for `win` watch the document through
 * `FocusManagerWatcher`. Call before the first FluentProvider mounts; a hook already set by
 * someone else is kept.
 */
export function narrowFocusManagerWatch(win: Window): void {
  const hooks = win.__tabsterShadowDOMAPI;
  if (hooks?.createMutationObserver !== undefined) return;
  win.__tabsterShadowDOMAPI = {
    ...hooks,
    createMutationObserver: (callback) => new FocusManagerWatcher(callback),
  };
}
