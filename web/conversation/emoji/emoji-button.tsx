import { Smile } from 'lucide-react';
import { IconButton } from '../../kit';
import { EmojiPopover } from './emoji-popover';

export interface EmojiButtonProps {
  readonly disabled?: boolean;
  readonly onSelect: (emoji: string) => void;
}

/** The composer's emoji button. */
export function EmojiButton({ disabled = false, onSelect }: EmojiButtonProps) {
  return (
    <EmojiPopover
      align="end"
      surfaceLabel="Emoji tanlash"
      heading="Emoji"
      onPick={(emoji) => {
        // After the popover has handed focus back, so the composer keeps the insertion's focus.
        requestAnimationFrame(() => {
          onSelect(emoji);
        });
      }}
      trigger={({ ref, open, toggle }) => (
        <IconButton
          ref={ref}
          label="Emoji qo'shish"
          aria-haspopup="dialog"
          aria-expanded={open}
          disabled={disabled}
          onClick={toggle}
        >
          <Smile size={18} aria-hidden="true" />
        </IconButton>
      )}
    />
  );
}
