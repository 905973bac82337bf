// Test support: the shell's record of what each window holds, as the shell keeps it: a hold
// outlives its page, a lost page or a gone window leaves it abandoned until it is settled, and
// every change is told to the listening pages.
import type { FakeShell } from '../../service/native/fake-shell.test-support';
import {
  WINDOW_HOLD_COMMANDS,
  WINDOW_HOLDS_CHANGED_EVENT,
  type WindowHold,
  type WindowHoldState,
} from '../../service/native/webview-window';

export interface ShellHolds {
  /** The window whose page sends "set" (in a unit test every page shares one fake shell). */
  caller: string;
  readonly holds: WindowHold[];
  /** The page of `label` cannot come back. */
  lose(label: string): void;
  /** The window `label` is gone (its destroyed event is the test's to send). */
  gone(label: string): void;
  /** Every settle asked for, in order. */
  readonly settled: [string, unknown][];
}

export function installShellHolds(shell: FakeShell, caller: string): ShellHolds {
  const holds: WindowHold[] = [];
  const settled: [string, unknown][] = [];
  const changed = (label: string) => {
    shell.emit(WINDOW_HOLDS_CHANGED_EVENT, { label });
  };
  const abandon = (label: string, state: WindowHoldState) => {
    const index = holds.findIndex((hold) => hold.label === label && hold.state === 'running');
    const running = holds[index];
    if (running === undefined) return;
    holds[index] = { ...running, state };
    changed(label);
  };
  const control: ShellHolds = {
    caller,
    holds,
    settled,
    lose: (label) => {
      abandon(label, 'lost');
    },
    gone: (label) => {
      abandon(label, 'gone');
    },
  };
  shell.on(WINDOW_HOLD_COMMANDS.set, (args) => {
    const label = control.caller;
    const index = holds.findIndex((hold) => hold.label === label && hold.state === 'running');
    const value = args.value as WindowHold['value'] | null;
    if (index >= 0) holds.splice(index, 1);
    if (value !== null) holds.push({ label, value, state: 'running' });
    changed(label);
    return null;
  });
  shell.on(WINDOW_HOLD_COMMANDS.list, () => holds.map((hold) => ({ ...hold })));
  shell.on(WINDOW_HOLD_COMMANDS.settle, (args) => {
    const label = String(args.label);
    settled.push([label, args.value]);
    const index = holds.findIndex(
      (hold) =>
        hold.label === label &&
        hold.state !== 'running' &&
        JSON.stringify(hold.value) === JSON.stringify(args.value),
    );
    if (index < 0) return false;
    holds.splice(index, 1);
    changed(label);
    return true;
  });
  return control;
}
