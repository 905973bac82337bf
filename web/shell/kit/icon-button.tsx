import { Tooltip } from '@fluentui/react-components';
import type { ComponentPropsWithRef } from 'react';
import { joinClassNames } from './join-class-names';

export type IconButtonSize = 'md' | 'sm';

export interface IconButtonProps extends Omit<ComponentPropsWithRef<'button'>, 'type'> {
  /** The button's accessible name, also shown in its tooltip. */
  readonly label: string;
  readonly size?: IconButtonSize;
  /** Shown instead of the label, which stays the accessible name. */
  readonly tooltip?: string;
}

export function IconButton({
  label,
  size = 'md',
  tooltip,
  className,
  children,
  ...rest
}: IconButtonProps) {
  return (
    <Tooltip
      content={tooltip ?? label}
      relationship={tooltip === undefined ? 'label' : 'description'}
      withArrow
    >
      <button
        type="button"
        aria-label={label}
        className={joinClassNames('icon-button', `icon-button-${size}`, className)}
        {...rest}
      >
        {children}
      </button>
    </Tooltip>
  );
}
