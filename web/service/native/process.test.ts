import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { COMMANDS, installFakeShell, type FakeShell } from './fake-shell.test-support';
import { QUIT_READY_EVENT, QUIT_REQUESTED_EVENT, beforeQuit } from './process';

describe('beforeQuit in the desktop shell', () => {
  let shell: FakeShell;
  const stops: (() => void)[] = [];

  beforeEach(() => {
    shell = installFakeShell();
    shell.on(COMMANDS.process.emit, () => null);
  });

  afterEach(() => {
    for (const stop of stops.splice(0)) stop();
    shell.remove();
  });

  const answers = () => shell.callsOf(COMMANDS.process.emit);

  it('answers once, after every task settled, even when one fails', async () => {
    const order: string[] = [];
    let finishWrite: () => void = () => undefined;
    stops.push(
      beforeQuit(
        () =>
          new Promise<void>((resolve) => {
            finishWrite = () => {
              order.push('draft written');
              resolve();
            };
          }),
      ),
      beforeQuit(() => Promise.reject(new Error('disk full'))),
    );

    shell.emit(QUIT_REQUESTED_EVENT, {});
    await Promise.resolve();
    expect(answers()).toEqual([]);
    finishWrite();
    await vi.waitFor(() => {
      expect(answers()).toEqual([
        { command: COMMANDS.process.emit, args: { event: QUIT_READY_EVENT } },
      ]);
    });
    expect(order).toEqual(['draft written']);
  });

  it('leaves removed tasks out and still answers', async () => {
    const task = vi.fn(() => Promise.resolve());
    const stop = beforeQuit(task);
    stops.push(beforeQuit(() => Promise.resolve()));
    stop();
    shell.emit(QUIT_REQUESTED_EVENT, {});
    await vi.waitFor(() => {
      expect(answers()).toHaveLength(1);
    });
    expect(task).not.toHaveBeenCalled();
  });

  it('a failing answer is swallowed: the shell ends the program after its wait anyway', async () => {
    shell.on(COMMANDS.process.emit, () => {
      throw new Error('Command emit not found');
    });
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    stops.push(beforeQuit(() => Promise.resolve()));
    shell.emit(QUIT_REQUESTED_EVENT, {});
    await vi.waitFor(() => {
      expect(answers()).toHaveLength(1);
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});

describe('beforeQuit in a plain browser', () => {
  it('runs nothing and asks nothing', () => {
    const task = vi.fn(() => Promise.resolve());
    const stop = beforeQuit(task);
    stop();
    expect(task).not.toHaveBeenCalled();
  });
});
