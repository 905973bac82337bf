// The one reader of the shell's page global. The capability modules beside this one are its only
// users: each holds its command keys and its plain-browser path, so nothing else in the client
// knows a command key or tests for the shell.
import type { z } from 'zod';
import { NativeCommandError, unexpectedAnswer } from './native-failure';

export { NativeCommandError, UnexpectedAnswerError, unexpectedAnswer } from './native-failure';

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

/** The global the shell injects at document start of every page of its own origin. */
export interface ShellGlobal {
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

/**
 * Calls a native command. Rejects with a NativeCommandError carrying the native failure text;
 * outside the shell it rejects too, so callers take their browser path first.
 */
export async function invoke(
  command: string,
  args: Record<string, unknown> = {},
): Promise<unknown> {
  const bridge = shell();
  if (!bridge) throw new NativeCommandError('desktop shell is not available', command);
  try {
    return await bridge.invoke(command, args);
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

/** Calls a native command whose answer must match `answer`. */
export async function invokeChecked<T extends z.ZodType>(
  command: string,
  args: Record<string, unknown>,
  answer: T,
): Promise<z.output<T>> {
  const parsed = answer.safeParse(await invoke(command, args));
  if (!parsed.success) throw unexpectedAnswer(command);
  return parsed.data;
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
