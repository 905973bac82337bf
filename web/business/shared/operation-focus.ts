// Keeps keyboard focus in a sensible place while an asynchronous operation runs on a card or a
// control, and puts it back on the right control when the operation settles.
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, type RefObject } from 'react';

export const OPERATION_ID_ATTRIBUTE = 'data-operation-id';
export const OPERATION_ACTION_ATTRIBUTE = 'data-operation-action';

export type OperationFinisher = () => void;

export interface OperationFocus {
  readonly regionRef: RefObject<HTMLElement | null>;
  readonly begin: (id: string, dialog?: HTMLElement | null, action?: string) => OperationFinisher;
}

interface RememberedOperation {
  readonly token: number;
  readonly id: string;
  readonly action: string | null;
  readonly dialog: HTMLElement | null;
  settled: boolean;
}

const doNothing: OperationFinisher = () => undefined;

function operationElement(region: HTMLElement | null, id: string): HTMLElement | null {
  if (region === null) return null;
  if (region.getAttribute(OPERATION_ID_ATTRIBUTE) === id) return region;
  return region.querySelector<HTMLElement>(`[${OPERATION_ID_ATTRIBUTE}="${CSS.escape(id)}"]`);
}

function isDialogOpen(dialog: HTMLElement | null): boolean {
  if (dialog === null || !dialog.isConnected) return false;
  return dialog instanceof HTMLDialogElement ? dialog.open : true;
}

function isEnabled(element: HTMLElement): boolean {
  return (
    !(element as HTMLButtonElement).disabled && element.getAttribute('aria-disabled') !== 'true'
  );
}

/** The control focus returns to once an operation settled: its own action, else any action. */
function settledTarget(element: HTMLElement, action: string | null): HTMLElement {
  const controls = [
    ...element.querySelectorAll<HTMLElement>(`[${OPERATION_ACTION_ATTRIBUTE}]`),
  ].filter(isEnabled);
  return (
    controls.find((control) => control.getAttribute(OPERATION_ACTION_ATTRIBUTE) === action) ??
    controls[0] ??
    element
  );
}

let tokens = 0;

export function useOperationFocus(): OperationFocus {
  const regionRef = useRef<HTMLElement | null>(null);
  const operation = useRef<RememberedOperation | null>(null);
  const [, rerender] = useReducer((count: number) => count + 1, 0);

  const begin = useCallback(
    (id: string, dialog: HTMLElement | null = null, action?: string): OperationFinisher => {
      const element = operationElement(regionRef.current, id);
      const active = document.activeElement;
      const inside =
        active !== null &&
        ((element?.contains(active) ?? false) || (dialog?.contains(active) ?? false));
      if (!inside) return doNothing;
      tokens += 1;
      const token = tokens;
      const focusedAction = active.closest(`[${OPERATION_ACTION_ATTRIBUTE}]`);
      operation.current = {
        token,
        id,
        action: action ?? focusedAction?.getAttribute(OPERATION_ACTION_ATTRIBUTE) ?? null,
        dialog,
        settled: false,
      };
      // The pressed control may turn disabled now; focus must not fall to the page.
      if (!isDialogOpen(dialog)) element?.focus({ preventScroll: true });
      return () => {
        if (operation.current?.token !== token) return;
        operation.current.settled = true;
        rerender();
      };
    },
    [],
  );

  useLayoutEffect(() => {
    const remembered = operation.current;
    if (remembered === null || isDialogOpen(remembered.dialog)) return;
    const region = regionRef.current;
    const element = operationElement(region, remembered.id);
    if (remembered.settled) {
      operation.current = null;
      const target = element === null ? region : settledTarget(element, remembered.action);
      target?.focus({ preventScroll: true });
      return;
    }
    const active = document.activeElement;
    if (active === null || active === document.body) {
      (element ?? region)?.focus({ preventScroll: true });
    }
  });

  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      const remembered = operation.current;
      if (remembered === null) return;
      const target = event.target;
      if (!(target instanceof Node)) return;
      const region = regionRef.current;
      const element = operationElement(region, remembered.id);
      const staying =
        target === element || target === region || (remembered.dialog?.contains(target) ?? false);
      // The user moved on: their new place is not taken from them.
      if (!staying) operation.current = null;
    };
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('focusin', onFocusIn);
      operation.current = null;
    };
  }, []);

  return { regionRef, begin };
}
