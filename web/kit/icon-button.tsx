import { Tooltip, useTooltipVisibility } from '@fluentui/react-components';
import {
  useEffect,
  useId,
  useRef,
  useState,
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
      {anchor !== null && !popupOpen && (
        <Tooltip
          visible
          relationship="inaccessible"
          withArrow
          positioning={{ position: 'above', target: anchor }}
          content={{
            children: tooltip ?? label,
            onPointerEnter: cancelHide,
            onPointerLeave: () => {
              schedule(null, TOOLTIP_HIDE_DELAY_MS);
            },
          }}
          onVisibleChange={(_event, data) => {
            // Escape, another tooltip, or the window hidden.
            if (!data.visible) {
              cancelHide();
              setAnchor(null);
            }
          }}
        />
      )}
    </>
  );
}
