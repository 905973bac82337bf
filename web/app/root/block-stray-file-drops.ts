// A file dropped anywhere but a drop zone would make the web view open it in place of the client.
// Drop zones handle their events first and prevent the default; whatever reaches the window
// unhandled with files in it is refused here.

const guarded = new WeakSet<EventTarget>();

function carriesFiles(event: DragEvent): boolean {
  const types = event.dataTransfer?.types;
  return types !== undefined && Array.from(types).includes('Files');
}

function refuse(event: DragEvent): void {
  if (event.defaultPrevented || !carriesFiles(event)) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
}

/** Installs the guard on `target` (the window) once; later calls for it change nothing. */
export function blockStrayFileDrops(target: Window = window): void {
  if (guarded.has(target)) return;
  guarded.add(target);
  target.addEventListener('dragover', refuse);
  target.addEventListener('drop', refuse);
}
