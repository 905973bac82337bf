// A process tree's footprint read from /proc: distinct physical pages (each page counted once
// across all processes, so shared libraries and shared memory are not counted twice) and CPU time.
// Reading physical frame numbers from /proc/PID/pagemap needs root.
import { closeSync, openSync, readdirSync, readFileSync, readlinkSync, readSync } from 'node:fs';
import { basename } from 'node:path';

const PAGE_SIZE = 4096;
const PAGEMAP_ENTRY = 8;
const PRESENT = 1n << 63n;
const PFN_MASK = (1n << 55n) - 1n;
/** Clock ticks per second of utime/stime on Linux. */
export const CLOCK_TICKS = 100;

function parentOf(pid: number): number | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name may hold spaces and parentheses: fields start after the last ')'.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[1]);
  } catch {
    return null;
  }
}

/** The process and all its descendants still alive. */
export function treeOf(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid)) continue;
    const parent = parentOf(pid);
    if (parent === null) continue;
    children.set(parent, [...(children.get(parent) ?? []), pid]);
  }
  const tree: number[] = [];
  const queue = [root];
  for (let pid = queue.shift(); pid !== undefined; pid = queue.shift()) {
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** A mapping with resident pages: its address range and what it maps ("[heap]", a file's path). */
interface ResidentMapping {
  readonly start: bigint;
  readonly end: bigint;
  readonly name: string;
}

// Mappings with resident pages, from smaps: most of the address space is reserved and empty.
function residentMappings(pid: number): ResidentMapping[] {
  const mappings: ResidentMapping[] = [];
  let current: ResidentMapping | null = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const range = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (range) {
      current = {
        start: BigInt(`0x${range[1] ?? '0'}`),
        end: BigInt(`0x${range[2] ?? '0'}`),
        name: range[3] === undefined || range[3] === '' ? '[anonymous]' : range[3],
      };
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss && current && Number(rss[1]) > 0) mappings.push(current);
  }
  return mappings;
}

/**
 * Calls `take` with each mapping of the process and the physical frames present in it; a frame
 * seen before (in `seen`, shared across calls) is not passed again.
 */
function visitNewFrames(
  pid: number,
  seen: Set<bigint>,
  take: (mapping: ResidentMapping, newFrames: number) => void,
): void {
  const pagemap = openSync(`/proc/${pid}/pagemap`, 'r');
  try {
    for (const mapping of residentMappings(pid)) {
      const pages = Number((mapping.end - mapping.start) / BigInt(PAGE_SIZE));
      const buffer = Buffer.alloc(pages * PAGEMAP_ENTRY);
      const offset = Number((mapping.start / BigInt(PAGE_SIZE)) * BigInt(PAGEMAP_ENTRY));
      const read = readSync(pagemap, buffer, 0, buffer.length, offset);
      let fresh = 0;
      for (let at = 0; at + PAGEMAP_ENTRY <= read; at += PAGEMAP_ENTRY) {
        const entry = buffer.readBigUInt64LE(at);
        if ((entry & PRESENT) === 0n) continue;
        const frame = entry & PFN_MASK;
        if (seen.has(frame)) continue;
        seen.add(frame);
        fresh += 1;
      }
      take(mapping, fresh);
    }
  } finally {
    closeSync(pagemap);
  }
}

function checkFrameNumbers(frames: Set<bigint>): void {
  if (frames.has(0n) && frames.size === 1) {
    throw new Error('pagemap shows no frame numbers: run as root');
  }
}

/** Bytes of distinct physical pages mapped by the processes together. */
export function distinctBytes(pids: readonly number[]): number {
  const frames = new Set<bigint>();
  for (const pid of pids) {
    try {
      visitNewFrames(pid, frames, () => undefined);
    } catch {
      // A process that ended while we read it no longer holds pages.
    }
  }
  checkFrameNumbers(frames);
  return frames.size * PAGE_SIZE;
}

/**
 * The same distinct pages, each counted once where first found (processes in the given order),
 * by process and mapping: "WebKitWebProcess [heap]" and so on, in bytes.
 */
export function distinctBytesByMapping(pids: readonly number[]): Map<string, number> {
  const frames = new Set<bigint>();
  const bytes = new Map<string, number>();
  for (const pid of pids) {
    let program: string;
    try {
      program = basename(readlinkSync(`/proc/${pid}/exe`));
      visitNewFrames(pid, frames, (mapping, fresh) => {
        const key = `${program} ${basename(mapping.name)}`;
        bytes.set(key, (bytes.get(key) ?? 0) + fresh * PAGE_SIZE);
      });
    } catch {
      // Ended meanwhile.
    }
  }
  checkFrameNumbers(frames);
  return bytes;
}

/** utime + stime of the processes together, in clock ticks. */
export function cpuTicks(pids: readonly number[]): number {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // utime and stime are fields 14 and 15 of stat; 12 and 13 after the name and state.
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // Ended: its time is no longer counted anywhere.
    }
  }
  return ticks;
}

// The engine's web processes ("WebKitWebProcess", cut to the 15 characters of a command name).
const WEB_PROCESS = 'WebKitWebProces';

/** The page processes among `pids`. */
export function webProcesses(pids: readonly number[]): number[] {
  return pids.filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === WEB_PROCESS;
    } catch {
      return false;
    }
  });
}

/**
 * Time the processes' main threads (each the thread whose id is the process's) have run on a CPU,
 * in nanoseconds: the first field of the thread's schedstat.
 */
export function mainThreadRunNs(pids: readonly number[]): number {
  let ns = 0;
  for (const pid of pids) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // Ended: its time is no longer counted anywhere.
    }
  }
  return ns;
}
