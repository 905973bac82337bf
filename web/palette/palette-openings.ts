// Counts every opening and closing of the palette, so an answer that arrives after the palette was
// closed (even when it was opened again at once) is recognised as late.
import { workspaceStore } from '../kit/workspace-store';

let openings = 0;
const listeners = new Set<() => void>();

workspaceStore.subscribe((state, previous) => {
  if (state.commandOpen === previous.commandOpen) return;
  openings += 1;
  for (const listener of listeners) listener();
});

export function paletteOpenings(): number {
  return openings;
}

export function subscribePaletteOpenings(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
