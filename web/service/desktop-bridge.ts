// The one seam between the web client and the desktop shell. Nothing else reads the shell's
// global; in a plain browser every function here takes its browser path.

export interface ShellOs {
  readonly platform: string;
  readonly arch: string;
  readonly family: string;
  readonly version: string;
}

export interface ShellEvent<T = unknown> {
  readonly event: string;
  readonly payload: T;
}

interface ShellGlobal {
  invoke(key: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): () => void;
  readonly windowLabel: string;
  readonly os: ShellOs;
}

declare global {
  interface Window {
    readonly __TAVLO_SHELL__?: ShellGlobal;
  }
}

function shell(): ShellGlobal | undefined {
  return typeof window === 'undefined' ? undefined : window.__TAVLO_SHELL__;
}

/** True when the page runs in a web view of the desktop shell. */
export function isDesktopShell(): boolean {
  return shell() !== undefined;
}

/** The calling window's label ("main", "person-call", "group-call"), or null in a browser. */
export function currentWindowLabel(): string | null {
  return shell()?.windowLabel ?? null;
}

/** The shell's description of the operating system, or null in a browser. */
export function shellOs(): ShellOs | null {
  return shell()?.os ?? null;
}

/** A native failure: the message is the shell's own text, shown to the user as it stands. */
export class NativeCommandError extends Error {
  constructor(
    message: string,
    readonly command: string,
  ) {
    super(message);
    this.name = 'NativeCommandError';
  }
}

/**
 * Calls a native command ("read_session", "plugin:store|get", ...). Rejects with a
 * NativeCommandError carrying the native failure text; outside the shell it rejects too, so
 * callers test isDesktopShell() first.
 */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = shell();
  if (!bridge) throw new NativeCommandError('desktop shell is not available', command);
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (failure: unknown) {
    const text =
      typeof failure === 'string'
        ? failure
        : failure instanceof Error
          ? failure.message
          : String(failure);
    throw new NativeCommandError(text, command);
  }
}

/** Listens to a shell event; returns the function that stops listening. No-op in a browser. */
export function listen<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
): () => void {
  const bridge = shell();
  if (!bridge) return () => undefined;
  return bridge.listen(event, handler as (event: ShellEvent) => void);
}
