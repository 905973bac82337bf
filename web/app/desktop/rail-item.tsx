import { Tooltip } from '@fluentui/react-components';
import type { FluentIcon } from '@fluentui/react-icons';
import { joinClassNames } from '../../kit';
import { badgeText } from './rail-items';

export interface RailItemProps {
  readonly label: string;
  readonly Icon: FluentIcon;
  readonly ActiveIcon: FluentIcon;
  readonly selected: boolean;
  readonly description: string;
  readonly badge?: number;
  readonly className?: string;
  readonly onClick: () => void;
}

/** A page of the rail; its visible label is its accessible name (the badge is not read). */
export function RailItem({
  label,
  Icon,
  ActiveIcon,
  selected,
  description,
  badge = 0,
  className,
  onClick,
}: RailItemProps) {
  const Shown = selected ? ActiveIcon : Icon;
  return (
    <Tooltip content={description} relationship="description" positioning="after" withArrow>
      <button
        type="button"
        className={joinClassNames('rail-item', selected && 'rail-item-active', className)}
        aria-current={selected ? 'page' : undefined}
        onClick={onClick}
      >
        <span className="rail-active-indicator" aria-hidden="true" />
        <span className="rail-icon">
          <Shown aria-hidden="true" />
          {badge > 0 ? (
            <span className="rail-badge" aria-hidden="true">
              {badgeText(badge)}
            </span>
          ) : null}
        </span>
        <span className="rail-label">{label}</span>
      </button>
    </Tooltip>
  );
}
