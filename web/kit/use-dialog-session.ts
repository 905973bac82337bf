import { useCallback, useRef, useState } from 'react';

export interface DialogSession<T> {
  /** A new id for every opening; used as the dialog's key so each opening mounts a fresh dialog. */
  readonly id: number;
  readonly value: T;
}

export interface DialogSessionControls<T> {
  readonly session: DialogSession<T> | null;
  readonly open: (value: T) => void;
  /** Ends the session this render shows; a no-op once a newer session has been opened. */
  readonly dismiss: () => void;
  readonly reset: () => void;
}

/** The open/closed state of a dialog that is opened with the item it acts on. */
export function useDialogSession<T>(): DialogSessionControls<T> {
  const counter = useRef(0);
  const [session, setSession] = useState<DialogSession<T> | null>(null);

  const open = useCallback((value: T) => {
    counter.current += 1;
    setSession({ id: counter.current, value });
  }, []);

  // Bound to the id rendered now, so a late dismiss from an old dialog's closing animation
  // cannot end a session opened after it.
  const renderedId = session?.id ?? null;
  const dismiss = useCallback(() => {
    setSession((current) => (current !== null && current.id === renderedId ? null : current));
  }, [renderedId]);

  const reset = useCallback(() => {
    setSession(null);
  }, []);

  return { session, open, dismiss, reset };
}
