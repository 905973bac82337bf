// The composer's emoji button, whose picker (its popover, the emoji and their styles) is a chunk
// loaded when the button is first drawn; until then an inert look-alike holds its place.
import { lazy, Suspense } from 'react';
import type { EmojiButtonProps } from './emoji-button';
import { EmojiButtonFace } from './emoji-button-face';

const LoadedEmojiButton = lazy(() =>
  import('./emoji-button').then((module) => ({ default: module.EmojiButton })),
);

export function LazyEmojiButton(props: EmojiButtonProps) {
  return (
    <Suspense fallback={<EmojiButtonFace open={false} disabled={props.disabled} />}>
      <LoadedEmojiButton {...props} />
    </Suspense>
  );
}
