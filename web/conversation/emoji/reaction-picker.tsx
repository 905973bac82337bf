import { SmilePlus } from 'lucide-react';
import { IconButton } from '../../kit';
import { EmojiPopover } from './emoji-popover';

export const ADD_REACTION_LABEL = "Reaksiya qo'shish";

export interface ReactionPickerProps {
  readonly disabled?: boolean;
  readonly onSelect: (emoji: string) => void;
  /** Drawn as a chip at the end of the reactions row instead of a toolbar button. */
  readonly chip?: boolean;
}

export function ReactionPicker({ disabled = false, onSelect, chip = false }: ReactionPickerProps) {
  // Unavailable, not disabled: focus that comes back from the popover while a reaction is sent
  // must find its way back to this control.
  const unavailable = disabled ? true : undefined;
  return (
    <EmojiPopover
      align="start"
      surfaceLabel="Reaksiya tanlash"
      heading="Reaksiya"
      onPick={onSelect}
      trigger={({ ref, open, toggle }) =>
        chip ? (
          <button
            ref={ref}
            type="button"
            className="reaction-add-chip"
            aria-label={ADD_REACTION_LABEL}
            title={ADD_REACTION_LABEL}
            aria-haspopup="dialog"
            aria-expanded={open}
            aria-disabled={unavailable}
            onClick={() => {
              if (!disabled) toggle();
            }}
          >
            <SmilePlus size={14} aria-hidden="true" />
          </button>
        ) : (
          <IconButton
            ref={ref}
            size="sm"
            label={ADD_REACTION_LABEL}
            aria-haspopup="dialog"
            aria-expanded={open}
            aria-disabled={unavailable}
            onClick={() => {
              if (!disabled) toggle();
            }}
          >
            <SmilePlus size={16} aria-hidden="true" />
          </IconButton>
        )
      }
    />
  );
}
