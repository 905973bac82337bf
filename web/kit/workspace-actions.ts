// Named focus targets and actions that one feature offers the others. The feature that draws the
// element or owns the behaviour registers it while it is mounted, and callers ask by name, so no
// feature looks up another's markup. The latest registration answers; ending it uncovers the one
// before.
import { useLayoutEffect, type RefObject } from 'react';

/**
 * Places other features move the focus to: the chat list's search field, the open timeline, and
 * the editor of the composer drawn last (a thread's while one is open, else the conversation's).
 */
export type FocusTargetName = 'chat-search' | 'timeline' | 'composer';

/** A target that is not one element of its own, such as an editor drawn inside a box. */
export interface FocusableTarget {
  focus(options?: FocusOptions): void;
}

export interface FocusTargetOptions {
  readonly preventScroll?: boolean;
  /** Selects an input's text once it has the focus. */
  readonly select?: boolean;
}

/** What the features answer on request; each returns whether it acted. */
export interface WorkspaceActionHandlers {
  /** Opens the edit form of the viewer's last own message in that conversation's timeline. */
  readonly editLastOwnMessage: (conversationId: string) => boolean;
}

type ActionName = keyof WorkspaceActionHandlers;

// Each registration is an entry of its own, so ending one twice never ends another of the same value.
interface Entry<T> {
  readonly value: T;
}

function pushed<T>(stack: Entry<T>[], value: T): () => void {
  const entry = { value };
  stack.push(entry);
  return () => {
    const at = stack.indexOf(entry);
    if (at >= 0) stack.splice(at, 1);
  };
}

const focusTargets = new Map<FocusTargetName, Entry<FocusableTarget>[]>();
const actionHandlers: { [Name in ActionName]: Entry<WorkspaceActionHandlers[Name]>[] } = {
  editLastOwnMessage: [],
};

/** Makes the element the named target until the returned function is called. */
export function registerFocusTarget(name: FocusTargetName, element: FocusableTarget): () => void {
  let stack = focusTargets.get(name);
  if (stack === undefined) {
    stack = [];
    focusTargets.set(name, stack);
  }
  return pushed(stack, element);
}

/** Registers the referenced element as the named target while the component is mounted. */
export function useFocusTarget(name: FocusTargetName, ref: RefObject<HTMLElement | null>): void {
  // Before any frame: callers focus the target from the next frame on.
  useLayoutEffect(() => {
    const element = ref.current;
    return element === null ? undefined : registerFocusTarget(name, element);
  }, [name, ref]);
}

/** Focuses the named target; false when none is drawn. */
export function focusTarget(name: FocusTargetName, options: FocusTargetOptions = {}): boolean {
  const element = focusTargets.get(name)?.at(-1)?.value;
  if (element === undefined) return false;
  element.focus({ preventScroll: options.preventScroll === true });
  if (options.select === true && element instanceof HTMLInputElement) element.select();
  return true;
}

/** Answers the named action until the returned function is called. */
export function handleWorkspaceAction<Name extends ActionName>(
  name: Name,
  handler: WorkspaceActionHandlers[Name],
): () => void {
  return pushed<WorkspaceActionHandlers[Name]>(actionHandlers[name], handler);
}

export function editLastOwnMessage(conversationId: string): boolean {
  return actionHandlers.editLastOwnMessage.at(-1)?.value(conversationId) ?? false;
}
