import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import {
  setSidebarWidth,
  SIDEBAR_WIDTH_DEFAULT,
  SIDEBAR_WIDTH_MAX,
  SIDEBAR_WIDTH_MIN,
  useWorkspaceStore,
} from '../../kit/workspace-store';

export const SIDEBAR_ID = 'conversation-sidebar';
export const RESIZER_LABEL = 'Chatlar paneli kengligi';
export const RESIZER_TITLE = "Panel kengligini o'zgartirish. Tiklash uchun ikki marta bosing.";
export const RESIZER_KEY_STEP = 16;

interface Drag {
  readonly pointerId: number;
  readonly startX: number;
  readonly startWidth: number;
}

/** The handle between the chat list and the conversation that sets the list's width. */
export function SidebarResizer() {
  const width = useWorkspaceStore((state) => state.sidebarWidth);
  const drag = useRef<Drag | null>(null);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { pointerId: event.pointerId, startX: event.clientX, startWidth: width };
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (current === null || current.pointerId !== event.pointerId) return;
    setSidebarWidth(current.startWidth + event.clientX - current.startX);
  };

  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointerId !== event.pointerId) return;
    drag.current = null;
    if (event.currentTarget.hasPointerCapture(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = (() => {
      switch (event.key) {
        case 'ArrowLeft':
          return width - RESIZER_KEY_STEP;
        case 'ArrowRight':
          return width + RESIZER_KEY_STEP;
        case 'Home':
          return SIDEBAR_WIDTH_MIN;
        case 'End':
          return SIDEBAR_WIDTH_MAX;
        default:
          return null;
      }
    })();
    if (next === null) return;
    event.preventDefault();
    setSidebarWidth(next);
  };

  return (
    <div
      className="sidebar-resizer"
      role="separator"
      tabIndex={0}
      aria-label={RESIZER_LABEL}
      aria-controls={SIDEBAR_ID}
      aria-orientation="vertical"
      aria-valuemin={SIDEBAR_WIDTH_MIN}
      aria-valuemax={SIDEBAR_WIDTH_MAX}
      aria-valuenow={width}
      title={RESIZER_TITLE}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endDrag}
      onPointerCancel={endDrag}
      onLostPointerCapture={endDrag}
      onDoubleClick={() => {
        setSidebarWidth(SIDEBAR_WIDTH_DEFAULT);
      }}
      onKeyDown={onKeyDown}
    />
  );
}
