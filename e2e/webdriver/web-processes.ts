// The engine's web processes of a running program: each window's page runs in one of its own,
// which a test kills to see the window bring its page back.
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

/** The engine's web processes under `pid`, at any depth (a sandbox may stand between). */
export function webProcesses(pid: number): number[] {
  const found: number[] = [];
  const children = (parent: number): number[] =>
    spawnSync('pgrep', ['-P', String(parent)], { encoding: 'utf8' })
      .stdout.split('\n')
      .filter((line) => line.trim() !== '')
      .map(Number);
  const visit = (parent: number): void => {
    for (const child of children(parent)) {
      let command: string;
      try {
        command = readFileSync(`/proc/${String(child)}/cmdline`, 'utf8');
      } catch {
        continue; // already gone
      }
      if (command.includes('WebKitWebProcess')) found.push(child);
      visit(child);
    }
  };
  visit(pid);
  return found;
}

// The engine's launch of a web process: the new process writes its id to the program through the
// socket its last argument names, then closes it. Killed before that, the program aborts (an
// engine rule no window can catch), so a test kills only processes past it. The socket is taken
// at first sight, as its number may be reused once closed; a process first seen later shows it
// is past its launch by its threads: it starts its workers only after writing its id (never more
// than two threads while the socket was open, over 49 launches watched).
const launchSockets = new Map<number, string | null>();
const LAUNCHED_THREADS = 3;

function launchSocket(pid: number): string | null {
  const last = readFileSync(`/proc/${String(pid)}/cmdline`, 'utf8')
    .split('\0')
    .filter(Boolean)
    .pop();
  if (last === undefined || !/^\d+$/.test(last)) return null;
  try {
    return readlinkSync(`/proc/${String(pid)}/fd/${last}`);
  } catch {
    return null;
  }
}

function threads(pid: number): number {
  return readdirSync(`/proc/${String(pid)}/task`).length;
}

/** Whether web process `pid` has finished its launch (a gone process has nothing left to finish). */
export function pastLaunch(pid: number): boolean {
  try {
    const socket = launchSocket(pid);
    if (!launchSockets.has(pid)) launchSockets.set(pid, socket);
    return socket === null || socket !== launchSockets.get(pid) || threads(pid) >= LAUNCHED_THREADS;
  } catch {
    return true;
  }
}
