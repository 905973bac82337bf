// The popover both emoji pickers open: above its trigger, focus kept inside while open, handed
// back to the trigger when it closes.
import * as Popover from '@radix-ui/react-popover';
import { useRef, useState, type ReactNode, type RefObject } from 'react';
import { focusThroughRow } from '../../kit';
import { EmojiPickerPanel } from './emoji-picker-panel';
import './emoji.css';

export interface EmojiPopoverProps {
  readonly align: 'start' | 'end';
  readonly surfaceLabel: string;
  readonly heading: string;
  readonly trigger: (controls: {
    readonly ref: RefObject<HTMLButtonElement | null>;
    readonly open: boolean;
    readonly toggle: () => void;
  }) => ReactNode;
  readonly onPick: (emoji: string) => void;
}

const POPOVER_GAP_PX = 6;

export function EmojiPopover({ align, surfaceLabel, heading, trigger, onPick }: EmojiPopoverProps) {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);

  return (
    <Popover.Root open={open} onOpenChange={setOpen} modal>
      <Popover.Anchor asChild>
        <span className="chat-emoji-anchor">
          {trigger({
            ref: triggerRef,
            open,
            toggle: () => {
              setOpen((current) => !current);
            },
          })}
        </span>
      </Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          className="chat-emoji-picker"
          aria-label={surfaceLabel}
          side="top"
          align={align}
          sideOffset={POPOVER_GAP_PX}
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            if (triggerRef.current !== null) focusThroughRow(triggerRef.current);
          }}
        >
          <EmojiPickerPanel
            heading={heading}
            onSelect={(emoji) => {
              setOpen(false);
              onPick(emoji);
            }}
          />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
