import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  COMMANDS,
  installFakeShell,
  NativeFailure,
  type FakeCommandHandler,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import {
  CHECK_FAILED_TEXT,
  CHECK_UNSUPPORTED_TEXT,
  createUpdateFlow,
  INITIAL_UPDATE_STATE,
  INSTALL_FAILED_TEXT,
  type UpdateFlow,
} from './update-store';

const CHECK = COMMANDS.updater.check;
const INSTALL = COMMANDS.updater.downloadAndInstall;
const RELEASE = COMMANDS.updater.release;
const RESTART = COMMANDS.process.restart;

let shell: FakeShell;
let flow: UpdateFlow;
let nextRid: number;

function handle(version = '0.4.0', body: string | null = '  Tezroq qidiruv \n') {
  nextRid += 1;
  return { rid: nextRid, version, currentVersion: '0.3.1', date: null, body, rawJson: {} };
}

function failing(text: string): FakeCommandHandler {
  return () => {
    throw new NativeFailure(text);
  };
}

/** A command answer the test releases by hand. */
function deferred() {
  let resolve: (value: unknown) => void = () => undefined;
  let reject: (text: string) => void = () => undefined;
  const promise = new Promise((done, fail) => {
    resolve = done;
    reject = (text) => {
      fail(new NativeFailure(text));
    };
  });
  return { promise, resolve, reject };
}

function state() {
  return flow.store.getState();
}

function releasedRids(): unknown[] {
  return shell.callsOf(RELEASE).map((call) => call.args.rid);
}

beforeEach(() => {
  nextRid = 0;
  shell = installFakeShell();
  shell.on(RELEASE, () => null);
  shell.on(RESTART, () => null);
  shell.on(CHECK, () => null);
  flow = createUpdateFlow();
});

afterEach(() => {
  shell.remove();
});

describe('checkForUpdates', () => {
  it('asks the updater with a 30 second time-out and shows what it found', async () => {
    shell.on(CHECK, () => handle('0.4.0', '  Tezroq qidiruv \n'));

    await expect(flow.checkForUpdates()).resolves.toBe(true);

    expect(shell.callsOf(CHECK)[0]?.args).toEqual({ timeout: 30000 });
    expect(state()).toEqual({
      ...INITIAL_UPDATE_STATE,
      status: 'available',
      version: '0.4.0',
      notes: 'Tezroq qidiruv',
    });
  });

  it.each([null, '', '   '])('keeps no notes for release notes %j', async (body) => {
    shell.on(CHECK, () => handle('0.4.0', body));
    await flow.checkForUpdates();
    expect(state().notes).toBeNull();
  });

  it.each([
    [true, 'current'],
    [false, 'idle'],
  ] as const)('with nothing new (manual %s) ends %s', async (manual, status) => {
    await expect(flow.checkForUpdates({ manual })).resolves.toBe(false);
    expect(state()).toEqual({ ...INITIAL_UPDATE_STATE, status, manualCheck: manual });
  });

  it('reports a failed manual check, and lets a failed automatic one pass silently', async () => {
    shell.on(CHECK, failing('network is unreachable'));

    await expect(flow.checkForUpdates({ manual: true })).resolves.toBe(false);
    expect(state()).toMatchObject({ status: 'error', error: CHECK_FAILED_TEXT, failure: 'check' });

    await flow.checkForUpdates();
    expect(state()).toMatchObject({ status: 'idle', error: null, failure: null });
  });

  it('keeps an update already shown when an automatic check fails', async () => {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
    shell.on(CHECK, failing('timed out'));

    await flow.checkForUpdates();

    expect(state()).toMatchObject({ status: 'available', version: '0.4.0', error: null });
    // And it is still the one installed.
    shell.on(INSTALL, () => null);
    await flow.installUpdate();
    expect(shell.callsOf(INSTALL)[0]?.args).toMatchObject({ rid: 1 });
  });

  it('leaves a shown update as it is while an automatic check runs, not while a manual one does', async () => {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
    const answer = deferred();
    shell.on(CHECK, () => answer.promise);

    const automatic = flow.checkForUpdates();
    expect(state().status).toBe('available');
    answer.resolve(null);
    await automatic;
    expect(state().status).toBe('idle');

    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
    const second = deferred();
    shell.on(CHECK, () => second.promise);
    const manual = flow.checkForUpdates({ manual: true });
    expect(state()).toMatchObject({ status: 'checking', manualCheck: true });
    second.resolve(null);
    await manual;
    expect(state().status).toBe('current');
  });

  it('joins a check already running instead of asking the updater again', async () => {
    const answer = deferred();
    shell.on(CHECK, () => answer.promise);

    const automatic = flow.checkForUpdates();
    const manual = flow.checkForUpdates({ manual: true });
    answer.resolve(null);

    await expect(Promise.all([automatic, manual])).resolves.toEqual([false, false]);
    expect(shell.callsOf(CHECK)).toHaveLength(1);
    // The joining call's `manual` is not applied.
    expect(state()).toMatchObject({ status: 'idle', manualCheck: false });
  });

  it('releases the handle it held before holding a new result, even for the same version', async () => {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
    expect(releasedRids()).toEqual([]);

    await flow.checkForUpdates();
    expect(releasedRids()).toEqual([1]);

    shell.on(CHECK, () => null);
    await flow.checkForUpdates();
    expect(releasedRids()).toEqual([1, 2]);

    await flow.checkForUpdates();
    expect(releasedRids()).toEqual([1, 2]);
  });

  it('keeps no handle it was given back unchanged, and ignores a failed release', async () => {
    const same = handle('0.4.0');
    shell.on(CHECK, () => same);
    await flow.checkForUpdates();
    await flow.checkForUpdates();
    expect(releasedRids()).toEqual([]);

    shell.on(RELEASE, failing('resource id 1 is invalid'));
    shell.on(CHECK, () => handle('0.5.0'));
    await expect(flow.checkForUpdates()).resolves.toBe(true);
    expect(state().version).toBe('0.5.0');
  });

  it('does not check while an update downloads', async () => {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
    shell.on(INSTALL, () => new Promise(() => undefined));
    void flow.installUpdate();
    await Promise.resolve();
    expect(state().status).toBe('downloading');

    await expect(flow.checkForUpdates({ manual: true })).resolves.toBe(false);
    expect(shell.callsOf(CHECK)).toHaveLength(1);
  });

  it('outside the desktop shell asks nothing and never claims the client is up to date', async () => {
    shell.remove();

    await expect(flow.checkForUpdates({ manual: true })).resolves.toBe(false);
    expect(state()).toMatchObject({
      status: 'error',
      error: CHECK_UNSUPPORTED_TEXT,
      failure: 'unsupported',
    });

    await flow.checkForUpdates();
    expect(state()).toMatchObject({ status: 'idle', error: null, failure: null });
    expect(shell.calls).toEqual([]);
  });
});

describe('installUpdate', () => {
  function installReporting(events: unknown[]): void {
    shell.on(INSTALL, (args) => {
      for (const event of events) shell.emit(`channel:${String(args.onEvent)}`, event);
      return null;
    });
  }

  async function withUpdate(): Promise<void> {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
  }

  it('follows the download in percent, installs and then asks for a restart', async () => {
    await withUpdate();
    const progress: (number | null)[] = [];
    const statuses: string[] = [];
    flow.store.subscribe((current) => {
      progress.push(current.progress);
      statuses.push(current.status);
    });
    installReporting([
      { event: 'Started', data: { contentLength: 1000 } },
      { event: 'Progress', data: { chunkLength: 333 } },
      { event: 'Progress', data: { chunkLength: 700 } },
      { event: 'Finished' },
    ]);

    await flow.installUpdate();

    expect(shell.callsOf(INSTALL)[0]?.args).toMatchObject({ rid: 1 });
    expect(progress).toEqual([null, 0, 33, 100, 100]);
    expect(statuses.at(-1)).toBe('installing');
    expect(shell.callsOf(RESTART)).toHaveLength(1);
  });

  it.each([
    ['no size', { event: 'Started', data: {} }],
    ['a zero size', { event: 'Started', data: { contentLength: 0 } }],
  ])('keeps the progress unknown for a download of %s', async (_name, started) => {
    await withUpdate();
    const progress: (number | null)[] = [];
    flow.store.subscribe((current) => progress.push(current.progress));
    installReporting([started, { event: 'Progress', data: { chunkLength: 500 } }]);
    shell.on(RESTART, () => new Promise(() => undefined));

    void flow.installUpdate();
    await new Promise((resolve) => setTimeout(resolve, 0));

    expect(state()).toMatchObject({ status: 'downloading', progress: null });
    expect(progress.every((value) => value === null)).toBe(true);
  });

  it.each([
    ['the download', INSTALL],
    ['the restart', RESTART],
  ])('reports a failure of %s as a failed installation', async (_name, command) => {
    await withUpdate();
    shell.on(INSTALL, () => null);
    shell.on(command, failing('signature does not match'));

    await flow.installUpdate();

    expect(state()).toMatchObject({
      status: 'error',
      error: INSTALL_FAILED_TEXT,
      failure: 'install',
      progress: null,
      manualCheck: true,
    });
  });

  it('checks first when nothing is held, and installs nothing when that finds nothing', async () => {
    await flow.installUpdate();
    expect(shell.callsOf(CHECK)).toHaveLength(1);
    expect(shell.callsOf(INSTALL)).toEqual([]);
    expect(state().status).toBe('current');

    shell.on(CHECK, () => handle('0.4.0'));
    shell.on(INSTALL, () => null);
    await flow.installUpdate();
    expect(shell.callsOf(INSTALL)).toHaveLength(1);
  });

  it('waits for a running check and installs the update that check holds', async () => {
    await withUpdate();
    const answer = deferred();
    shell.on(CHECK, () => answer.promise);
    shell.on(INSTALL, () => null);

    void flow.checkForUpdates();
    const installing = flow.installUpdate();
    await Promise.resolve();
    expect(shell.callsOf(INSTALL)).toEqual([]);

    answer.resolve(handle('0.5.0'));
    await installing;
    expect(releasedRids()).toEqual([1]);
    expect(shell.callsOf(INSTALL)[0]?.args).toMatchObject({ rid: 2 });
  });

  it('starts one installation however often it is asked', async () => {
    await withUpdate();
    shell.on(INSTALL, () => null);
    await Promise.all([flow.installUpdate(), flow.installUpdate()]);
    expect(shell.callsOf(INSTALL)).toHaveLength(1);
  });
});

describe('dismissUpdateNotice', () => {
  it('resets the notice but keeps the update for the next install', async () => {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();

    flow.dismissUpdateNotice();
    expect(state()).toEqual(INITIAL_UPDATE_STATE);

    shell.on(INSTALL, () => null);
    await flow.installUpdate();
    expect(shell.callsOf(CHECK)).toHaveLength(1);
    expect(shell.callsOf(INSTALL)[0]?.args).toMatchObject({ rid: 1 });
  });

  it('cannot dismiss a download in progress', async () => {
    shell.on(CHECK, () => handle('0.4.0'));
    await flow.checkForUpdates();
    shell.on(INSTALL, () => new Promise(() => undefined));
    void flow.installUpdate();
    await Promise.resolve();

    flow.dismissUpdateNotice();
    expect(state().status).toBe('downloading');
  });
});
