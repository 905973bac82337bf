import { Tooltip } from '@fluentui/react-components';

export interface IconButtonTooltipProps {
  readonly anchor: HTMLElement;
  readonly text: string;
  readonly onPointerEnter: () => void;
  readonly onPointerLeave: () => void;
  /** Escape, another tooltip, or the window hidden. */
  readonly onHidden: () => void;
}

/** The icon button's tooltip above `anchor`, mounted beside the button while it shows. */
export function IconButtonTooltip({
  anchor,
  text,
  onPointerEnter,
  onPointerLeave,
  onHidden,
}: IconButtonTooltipProps) {
  return (
    <Tooltip
      visible
      relationship="inaccessible"
      withArrow
      positioning={{ position: 'above', target: anchor }}
      content={{ children: text, onPointerEnter, onPointerLeave }}
      onVisibleChange={(_event, data) => {
        if (!data.visible) onHidden();
      }}
    />
  );
}
