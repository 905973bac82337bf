// The program's own process.
import { invoke, isDesktopShell } from './bridge';

/** The shell's process command. */
export const PROCESS_COMMANDS = {
  restart: 'plugin:process|restart',
} as const;

/** Starts the program anew (after an installed update); a plain browser reloads the page. */
export async function restartProgram(): Promise<void> {
  if (isDesktopShell()) {
    await invoke(PROCESS_COMMANDS.restart);
    return;
  }
  window.location.reload();
}
