import { Tooltip } from '@fluentui/react-components';
import { useState } from 'react';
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
  const [tipShown, setTipShown] = useState(false);
  // Pressing the item puts its tooltip away until the pointer or the focus comes back: the page it
  // opens sits under the tooltip, and the tooltip would cover it (and take its clicks) while the
  // pointer rested on the item or the item kept the focus.
  const [tipDismissed, setTipDismissed] = useState(false);
  return (
    <Tooltip
      content={{ children: description, className: 'rail-tooltip' }}
      relationship="description"
      positioning="after"
      withArrow
      visible={tipShown && !tipDismissed}
      onVisibleChange={(_event, data) => {
        setTipShown(data.visible);
      }}
    >
      <button
        type="button"
        className={joinClassNames('rail-item', selected && 'rail-item-active', className)}
        aria-current={selected ? 'page' : undefined}
        onPointerDown={() => {
          setTipDismissed(true);
        }}
        onPointerLeave={() => {
          setTipDismissed(false);
          setTipShown(false);
        }}
        onBlur={() => {
          setTipDismissed(false);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') setTipDismissed(true);
        }}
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
