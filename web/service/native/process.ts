// The program's own process: its restart, and the pause a quit leaves for the page's last writes.
import { invoke, isDesktopShell, listen } from './bridge';

/** The shell's process commands. */
export const PROCESS_COMMANDS = {
  restart: 'plugin:process|restart',
  /** Emits an event to the shell; the quit's answer is one. */
  emit: 'plugin:event|emit',
} as const;

/** Sent by the shell when the program is about to end; it waits a moment for the answer. */
export const QUIT_REQUESTED_EVENT = 'app-quit-requested';
/** The page's answer: what it had to write has reached the shell. */
export const QUIT_READY_EVENT = 'app-quit-ready';

/** Starts the program anew (after an installed update); a plain browser reloads the page. */
export async function restartProgram(): Promise<void> {
  if (isDesktopShell()) {
    await invoke(PROCESS_COMMANDS.restart);
    return;
  }
  window.location.reload();
}

type BeforeQuit = () => Promise<void>;

const beforeQuitTasks = new Set<BeforeQuit>();
let stopListening: (() => void) | null = null;

async function answerQuit(): Promise<void> {
  // A failed task must not keep the program from ending: the shell waits only a moment anyway.
  await Promise.allSettled([...beforeQuitTasks].map((task) => task()));
  await invoke(PROCESS_COMMANDS.emit, { event: QUIT_READY_EVENT }).catch(() => undefined);
}

/**
 * Runs `task` when the program is about to quit (the tray's "Chiqish", the session ending it),
 * before the shell goes on; the page answers once all its tasks settled. Returns the function
 * that removes the task. Nothing happens in a browser.
 */
export function beforeQuit(task: BeforeQuit): () => void {
  beforeQuitTasks.add(task);
  if (stopListening === null && isDesktopShell()) {
    stopListening = listen(QUIT_REQUESTED_EVENT, () => {
      void answerQuit();
    });
  }
  return () => {
    beforeQuitTasks.delete(task);
    if (beforeQuitTasks.size > 0 || stopListening === null) return;
    stopListening();
    stopListening = null;
  };
}
