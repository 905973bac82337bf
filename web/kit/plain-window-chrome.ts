// The bar of the standalone screens (a drag region with the window controls) for the screen drawn
// before React has loaded. It does what the React bar does, through the same window actions.
import { DRAG_REGION_ATTRIBUTE } from './drag-region';
import { htmlElement, icon } from './plain-dom';
import {
  performWindowAction,
  WINDOW_CONTROL_FAILED_TEXT,
  WINDOW_CONTROL_LABELS,
  type WindowAction,
} from './window-actions';
import { hasWindowControls, watchWindowMaximized } from '../service/native/window';

export interface PlainWindowChrome {
  readonly element: HTMLElement;
  /** Stops following the window; the element stays where it is. */
  stop(): void;
}

/** `reportFailure` gets the text to show when the shell could not carry out an action. */
export function createPlainWindowChrome(reportFailure: (text: string) => void): PlainWindowChrome {
  const button = (label: string, className = '') =>
    htmlElement('button', {
      type: 'button',
      class: `icon-button icon-button-sm${className}`,
      'aria-label': label,
      // No tooltip of the kit's before its code loads: the engine's own shows the name.
      title: label,
    });
  const minimize = button(WINDOW_CONTROL_LABELS.minimize);
  minimize.append(icon('minus', 15));
  const maximize = button(WINDOW_CONTROL_LABELS.maximize);
  const close = button(WINDOW_CONTROL_LABELS.close, ' window-close');
  close.append(icon('x', 15));
  const buttons = [minimize, maximize, close];

  let stopped = false;
  const showMaximized = (maximized: boolean) => {
    const label = maximized ? WINDOW_CONTROL_LABELS.restore : WINDOW_CONTROL_LABELS.maximize;
    maximize.setAttribute('aria-label', label);
    maximize.setAttribute('title', label);
    maximize.replaceChildren(icon(maximized ? 'copy' : 'square', 12));
  };
  showMaximized(false);

  let busy = false;
  const run = async (action: WindowAction) => {
    if (busy || !hasWindowControls()) return;
    busy = true;
    for (const each of buttons) each.disabled = true;
    try {
      const maximized = await performWindowAction(action);
      if (maximized !== undefined && !stopped) showMaximized(maximized);
    } catch {
      if (!stopped) reportFailure(WINDOW_CONTROL_FAILED_TEXT);
    } finally {
      busy = false;
      for (const each of buttons) each.disabled = false;
    }
  };
  minimize.addEventListener('click', () => void run('minimize'));
  maximize.addEventListener('click', () => void run('toggle-maximize'));
  close.addEventListener('click', () => void run('close'));

  const unwatch = watchWindowMaximized((maximized) => {
    if (!stopped) showMaximized(maximized);
  });
  const element = htmlElement(
    'div',
    { class: 'standalone-window-chrome', [DRAG_REGION_ATTRIBUTE]: 'true' },
    htmlElement('div', { class: 'window-controls', role: 'group' }, ...buttons),
  );
  return {
    element,
    stop: () => {
      stopped = true;
      unwatch();
    },
  };
}
