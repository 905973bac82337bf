import { Tooltip } from '@fluentui/react-components';
import type { ReactNode } from 'react';
import { MAIN_CONTROL_ATTRIBUTE, joinClassNames } from '../../kit';

export interface CallControlButtonProps {
  /** Also its tooltip and accessible name. */
  readonly label: string;
  readonly icon: ReactNode;
  /** The short text under the icon. */
  readonly caption: string;
  readonly tone?: 'danger' | 'success';
  /** Shown as pressed when set. */
  readonly active?: boolean;
  readonly disabled?: boolean;
  /** The screen's main control: focus starts on it and returns to it (useKeptFocus). */
  readonly main?: boolean;
  readonly onClick: () => void;
}

export function CallControlButton({
  label,
  icon,
  caption,
  tone,
  active,
  disabled = false,
  main = false,
  onClick,
}: CallControlButtonProps) {
  return (
    <Tooltip content={label} relationship="label" withArrow>
      <button
        type="button"
        aria-label={label}
        aria-pressed={active}
        disabled={disabled}
        {...(main ? { [MAIN_CONTROL_ATTRIBUTE]: '' } : {})}
        className={joinClassNames(
          'call-control-button',
          tone !== undefined && `call-control-${tone}`,
          active === true && 'call-control-active',
        )}
        onClick={onClick}
      >
        <span className="call-control-icon" aria-hidden="true">
          {icon}
        </span>
        <span className="call-control-caption" aria-hidden="true">
          {caption}
        </span>
      </button>
    </Tooltip>
  );
}
