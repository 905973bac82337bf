import { Smile } from 'lucide-react';
import { IconButton, type IconButtonProps } from '../../kit';

export type EmojiButtonFaceProps = Omit<IconButtonProps, 'label' | 'children'> & {
  readonly open: boolean;
};

/** How the composer's emoji button looks, with its picker's code loaded or not. */
export function EmojiButtonFace({ open, ...rest }: EmojiButtonFaceProps) {
  return (
    <IconButton {...rest} label="Emoji qo'shish" aria-haspopup="dialog" aria-expanded={open}>
      <Smile size={18} aria-hidden="true" />
    </IconButton>
  );
}
