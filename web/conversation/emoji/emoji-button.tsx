import { EmojiButtonFace } from './emoji-button-face';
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
        <EmojiButtonFace ref={ref} open={open} disabled={disabled} onClick={toggle} />
      )}
    />
  );
}
