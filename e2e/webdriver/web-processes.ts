// The engine's web processes of a running program: each window's page runs in one of its own,
// which a test kills to see the window bring its page back.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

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
