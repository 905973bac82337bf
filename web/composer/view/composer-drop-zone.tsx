// Files dragged over the conversation panel or the thread pane attach to the composer; the
// overlay covers the pane while a drag with files is over it.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';

export const DROP_HERE_TEXT = 'Fayllarni shu yerga tashlang';
const DROP_HOSTS = '.conversation-thread-pane, .conversation-panel';

export function dropTargetText(conversationName: string): string {
  return `${conversationName} suhbatiga biriktiriladi`;
}

function carriesFiles(event: DragEvent): boolean {
  return event.dataTransfer?.types.includes('Files') ?? false;
}

export function ComposerDropZone({
  anchor,
  conversationName,
  disabled,
  onFiles,
}: {
  readonly anchor: RefObject<HTMLElement | null>;
  readonly conversationName: string;
  readonly disabled: boolean;
  readonly onFiles: (files: File[]) => void;
}) {
  // The bound pane while the overlay shows, else null.
  const [host, setHost] = useState<HTMLElement | null>(null);
  const latest = useRef({ disabled, onFiles });
  useLayoutEffect(() => {
    latest.current = { disabled, onFiles };
  });

  useEffect(() => {
    const bound = anchor.current?.closest<HTMLElement>(DROP_HOSTS) ?? null;
    if (bound === null) return undefined;
    let depth = 0;
    const onEnter = (event: DragEvent) => {
      if (!carriesFiles(event) || latest.current.disabled) return;
      depth += 1;
      setHost(bound);
    };
    const onOver = (event: DragEvent) => {
      if (!carriesFiles(event) || latest.current.disabled) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    };
    const onLeave = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setHost(null);
    };
    const onDrop = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      depth = 0;
      setHost(null);
      const files = [...(event.dataTransfer?.files ?? [])];
      if (!latest.current.disabled && files.length > 0) latest.current.onFiles(files);
    };
    bound.addEventListener('dragenter', onEnter);
    bound.addEventListener('dragover', onOver);
    bound.addEventListener('dragleave', onLeave);
    bound.addEventListener('drop', onDrop);
    return () => {
      bound.removeEventListener('dragenter', onEnter);
      bound.removeEventListener('dragover', onOver);
      bound.removeEventListener('dragleave', onLeave);
      bound.removeEventListener('drop', onDrop);
    };
  }, [anchor]);

  if (host === null) return null;
  return createPortal(
    <div className="composer-drop-zone" role="status">
      <svg width={96} height={96} viewBox="0 0 96 96" aria-hidden="true">
        <rect x={4} y={4} width={88} height={88} rx={20} fill="none" strokeWidth={3} />
        <path d="M48 66V30M32 46l16-16 16 16" fill="none" strokeWidth={5} />
      </svg>
      <strong>{DROP_HERE_TEXT}</strong>
      <span>{dropTargetText(conversationName)}</span>
    </div>,
    host,
  );
}
