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

// The suites' pinned clock (libfaketime) takes a semaphore that all of a program's processes share
// on every clock read: a process killed while it holds it leaves every other one stuck at its next
// read, the program included. So a process is stopped first, and killed only once the semaphore is
// seen free while it cannot run; one that holds it runs on a moment and is stopped again.
const SEMAPHORE_READS = 20;
const SEMAPHORE_READ_GAP_MS = 5;
// A semaphore still taken after this many stops is taken for good: the program is stuck already.
const STOPS = 100;

/** The clock semaphore's file that `pid` shares, or null when it runs on the real clock. */
function clockSemaphore(pid: number): string | null {
  const shared = readFileSync(`/proc/${String(pid)}/environ`, 'utf8')
    .split('\0')
    .find((entry) => entry.startsWith('FAKETIME_SHARED='));
  const name = shared?.slice('FAKETIME_SHARED='.length).split(' ')[0];
  return name?.startsWith('/') ? `/dev/shm/sem.${name.slice(1)}` : null;
}

/** Whether the semaphore is free (its count, the first 32 bits of the file, above zero). */
function semaphoreFree(file: string): boolean {
  try {
    return readFileSync(file).readUInt32LE(0) > 0;
  } catch {
    return true;
  }
}

async function freeWhileStopped(file: string): Promise<boolean> {
  for (let read = 0; read < SEMAPHORE_READS; read += 1) {
    if (semaphoreFree(file)) return true;
    await new Promise((resolve) => setTimeout(resolve, SEMAPHORE_READ_GAP_MS));
  }
  return false;
}

/** Kills web process `pid` (SIGKILL) without leaving the pinned clock's semaphore taken. */
export async function killWebProcess(pid: number): Promise<void> {
  let semaphore: string | null;
  try {
    semaphore = clockSemaphore(pid);
  } catch {
    return; // gone already
  }
  for (let stop = 0; stop < STOPS; stop += 1) {
    try {
      process.kill(pid, 'SIGSTOP');
    } catch {
      return;
    }
    const free = semaphore === null || (await freeWhileStopped(semaphore));
    try {
      process.kill(pid, free ? 'SIGKILL' : 'SIGCONT');
    } catch {
      return; // gone meanwhile
    }
    if (free) return;
    await new Promise((resolve) => setTimeout(resolve, SEMAPHORE_READ_GAP_MS));
  }
  throw new Error(
    `the pinned clock's semaphore ${String(semaphore)} stays taken: the program is stuck`,
  );
}
