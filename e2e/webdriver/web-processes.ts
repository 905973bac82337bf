// The engine's web processes of a running program: each window's page runs in one of its own,
// which a test kills to see the window bring its page back.
import { spawnSync } from 'node:child_process';
import { readFileSync, readlinkSync } from 'node:fs';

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
// engine rule no window can catch), so a test kills only processes past it. Each process's socket
// is taken at first sight: its number may be reused once closed.
const launchSockets = new Map<number, string | null>();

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

/** Seconds since `pid` started. */
function age(pid: number): number {
  const stat = readFileSync(`/proc/${String(pid)}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return uptime - startTicks / CLOCK_TICKS;
}
// Linux's USER_HZ on every architecture it runs on here.
const CLOCK_TICKS = 100;
// A launch not done by then is not going to be: the program would be stuck in it.
const LAUNCH_LIMIT_S = 20;

/** Whether web process `pid` has finished its launch (a gone process has nothing left to finish). */
export function pastLaunch(pid: number): boolean {
  try {
    const socket = launchSocket(pid);
    if (!launchSockets.has(pid)) launchSockets.set(pid, socket);
    return socket === null || socket !== launchSockets.get(pid) || age(pid) > LAUNCH_LIMIT_S;
  } catch {
    return true;
  }
}
