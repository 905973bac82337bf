// A control drawn only while the row around it holds the focus (a message's hover toolbar) is
// hidden once the focus has left for a popup of its own, and a hidden control cannot take the
// focus back: the row is focused first, which draws the control again.
const FOCUS_ROW = '[tabindex="0"]';

/** Focuses `control`, after the row it sits in when there is one. */
export function focusThroughRow(control: HTMLElement): void {
  control.parentElement?.closest<HTMLElement>(FOCUS_ROW)?.focus({ preventScroll: true });
  control.focus({ preventScroll: true });
}
