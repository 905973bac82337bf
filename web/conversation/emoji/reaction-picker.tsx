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
            disabled={disabled}
            onClick={toggle}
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
            disabled={disabled}
            onClick={toggle}
          >
            <SmilePlus size={16} aria-hidden="true" />
          </IconButton>
        )
      }
    />
  );
}
