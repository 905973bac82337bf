import { useTooltipVisibility } from '@fluentui/react-components';
import {
  useEffect,
  useId,
  useRef,
  useState,
  useSyncExternalStore,
  type ComponentPropsWithRef,
  type FocusEvent,
  type PointerEvent,
} from 'react';
import { joinClassNames } from './join-class-names';

export type IconButtonSize = 'md' | 'sm';

export interface IconButtonProps extends Omit<ComponentPropsWithRef<'button'>, 'type'> {
  /** The button's accessible name, also shown in its tooltip. */
  readonly label: string;
  readonly size?: IconButtonSize;
  /** Shown instead of the label, which stays the accessible name. */
  readonly tooltip?: string;
}

/** The same delays as the kit's other tooltips. */
export const TOOLTIP_SHOW_DELAY_MS = 250;
export const TOOLTIP_HIDE_DELAY_MS = 250;

// Whether the person moves through the page with Tab: only then does focus show a tooltip. Focus a
// program puts back (a dialog closing) shows none, or the next Escape would go to the tooltip.
let navigatingByKeyboard = false;
if (typeof document !== 'undefined') {
  document.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Tab') navigatingByKeyboard = true;
    },
    true,
  );
  document.addEventListener(
    'pointerdown',
    () => {
      navigatingByKeyboard = false;
    },
    true,
  );
}

// The tooltip and its positioning are a chunk of their own, fetched at the first hover or keyboard
// focus: the first screen's window controls then load none of it.
type TooltipModule = typeof import('./icon-button-tooltip');
let tooltipModule: TooltipModule | null = null;
let tooltipLoad: Promise<void> | null = null;
const tooltipLoaded = new Set<() => void>();

/** Loads the tooltip once; a failed load is tried again at the next hover. */
export function loadIconButtonTooltip(): Promise<void> {
  tooltipLoad ??= import('./icon-button-tooltip').then(
    (module) => {
      tooltipModule = module;
      for (const listener of tooltipLoaded) listener();
    },
    () => {
      tooltipLoad = null;
    },
  );
  return tooltipLoad;
}

function subscribeTooltipLoaded(listener: () => void): () => void {
  tooltipLoaded.add(listener);
  return () => {
    tooltipLoaded.delete(listener);
  };
}

const loadedTooltipModule = () => tooltipModule;

/**
 * An icon-only button with a tooltip. Lists mount hundreds of these, so the tooltip's floating
 * part (and its positioning) exists only while the button is hovered or keyboard-focused. It is
 * mounted beside the button, never around it, so the button element is never replaced and keeps
 * its focus.
 */
export function IconButton({
  label,
  size = 'md',
  tooltip,
  className,
  children,
  onPointerEnter,
  onPointerLeave,
  onFocus,
  onBlur,
  ...rest
}: IconButtonProps) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const descriptionId = useId();
  const visibleTooltips = useTooltipVisibility();
  const tooltipParts = useSyncExternalStore(subscribeTooltipLoaded, loadedTooltipModule);
  useEffect(
    () => () => {
      window.clearTimeout(timer.current);
    },
    [],
  );

  const schedule = (next: HTMLElement | null, delay: number) => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => {
      setAnchor(next);
    }, delay);
  };
  const show = (button: HTMLElement) => {
    void loadIconButtonTooltip();
    // Another tooltip already showing hands over at once, as the kit's tooltips do.
    schedule(button, visibleTooltips.visibleTooltip === undefined ? TOOLTIP_SHOW_DELAY_MS : 0);
  };
  const cancelHide = () => {
    window.clearTimeout(timer.current);
  };
  // A button whose popup is open shows no tooltip over it.
  const popupOpen =
    rest['aria-haspopup'] !== undefined &&
    rest['aria-haspopup'] !== false &&
    (rest['aria-expanded'] === true || rest['aria-expanded'] === 'true');

  return (
    <>
      <button
        type="button"
        aria-label={label}
        aria-describedby={tooltip === undefined ? undefined : descriptionId}
        className={joinClassNames('icon-button', `icon-button-${size}`, className)}
        onPointerEnter={(event: PointerEvent<HTMLButtonElement>) => {
          onPointerEnter?.(event);
          show(event.currentTarget);
        }}
        onPointerLeave={(event: PointerEvent<HTMLButtonElement>) => {
          onPointerLeave?.(event);
          schedule(null, TOOLTIP_HIDE_DELAY_MS);
        }}
        onFocus={(event: FocusEvent<HTMLButtonElement>) => {
          onFocus?.(event);
          if (navigatingByKeyboard) show(event.currentTarget);
        }}
        onBlur={(event: FocusEvent<HTMLButtonElement>) => {
          onBlur?.(event);
          schedule(null, 0);
        }}
        {...rest}
      >
        {children}
      </button>
      {tooltip !== undefined && (
        <span id={descriptionId} hidden>
          {tooltip}
        </span>
      )}
      {anchor !== null && !popupOpen && tooltipParts !== null && (
        <tooltipParts.IconButtonTooltip
          anchor={anchor}
          text={tooltip ?? label}
          onPointerEnter={cancelHide}
          onPointerLeave={() => {
            schedule(null, TOOLTIP_HIDE_DELAY_MS);
          }}
          onHidden={() => {
            cancelHide();
            setAnchor(null);
          }}
        />
      )}
    </>
  );
}
