// The real program started by WebKitGTK's WebDriver server as a user would start it, against the
// stand-in of the service on the built client's default address: the start, the running program
// and what a caller asks of it. The suites use it through tavlo.ts's hooks; the window benchmark
// uses it directly. Runs inside a sealed session (tools/run-isolated.sh).
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { StandInControl } from '../stand-in/control';
import { shiftedClockEnvironment } from '../support/shifted-clock';
import { driverReady, WebDriverSession, type ElementReference } from './client';
import { Page, waitUntil } from './page';

const ROOT = resolve(import.meta.dirname, '../..');
/** The program exactly as `make run` builds it. */
export const PROGRAM = resolve(ROOT, process.env.TAVLO_PROGRAM ?? 'build/tavlo');
/** Starts the program and keeps its process id and everything it prints. */
const LOGGED_PROGRAM = resolve(import.meta.dirname, 'logged-program.sh');
const DRIVER = process.env.TAVLO_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
/** The only way to let a WebDriver session drive the program. */
export const AUTOMATION_SWITCH = '--automation';

/** The built client talks to the service here (its default address). */
export const SERVICE_PORT = 8090;
const IDENTIFIER = 'uz.tavlo.desktop';
const VAULT_TARGET = `primary-session.${IDENTIFIER}`;
export const WINDOW_TITLE = 'Tavlo';
export const QR_IMAGE = 'img[alt="Tavlo Desktop kirish QR kodi"]';
export const SIGNED_IN_SHELL = '.desktop-shell';
const DRIVER_START_TIMEOUT_MS = 20_000;
// A fresh program's first screen waits on the engine's own start (its web process, the session
// bus services it asks for): on a loaded machine that alone has outlasted the usual UI wait.
const FIRST_SCREEN_TIMEOUT_MS = 120_000;
const FIRST_PAGE_LOAD_TIMEOUT_MS = 90_000;
const PROCESS_END_TIMEOUT_MS = 10_000;

function freePort(): Promise<number> {
  return new Promise((found, failed) => {
    const server = createServer();
    server.once('error', failed);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address !== null ? address.port : 0;
      server.close(() => {
        found(port);
      });
    });
  });
}

/**
 * What the program and the engine processes it started are doing: their states and, where gdb is
 * installed, their threads' stacks. For a start whose first screen never came.
 */
function processReport(pid: number): string {
  const children = spawnSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).stdout;
  const pids = [String(pid), ...children.split('\n').filter((line) => line.trim() !== '')];
  const states = spawnSync(
    'ps',
    ['-o', 'pid,ppid,stat,wchan:30,etime,time,args', '-p', pids.join(',')],
    { encoding: 'utf8' },
  ).stdout;
  const stacks = pids.map((each) => {
    const traced = spawnSync(
      'gdb',
      ['-batch', '-nx', '-p', each, '-ex', 'thread apply all bt 25'],
      { encoding: 'utf8', timeout: 60_000 },
    );
    if (traced.error !== undefined) return `(no stacks of ${each}: ${traced.error.message})`;
    const lines = traced.stdout.split('\n').filter((line) => /^(Thread|#)/.test(line));
    return `stacks of ${each}:\n${lines.join('\n')}`;
  });
  return `processes:\n${states}\n${stacks.join('\n\n')}`;
}

/** Whether the process exists; a process id of another user's process also counts. */
export function processExists(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return (error as NodeJS.ErrnoException).code === 'EPERM';
  }
}

export async function waitForExit(child: ChildProcess, timeout: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return true;
  return new Promise((ended) => {
    const timer = setTimeout(() => {
      ended(false);
    }, timeout);
    child.once('exit', () => {
      clearTimeout(timer);
      ended(true);
    });
  });
}

function dataHome(): string {
  return process.env.XDG_DATA_HOME ?? join(process.env.HOME ?? tmpdir(), '.local/share');
}

function cacheHome(): string {
  return process.env.XDG_CACHE_HOME ?? join(process.env.HOME ?? tmpdir(), '.cache');
}

/** Forgets every trace of earlier starts: the session in the vault, the data and the caches. */
export async function forgetEarlierStarts(): Promise<void> {
  spawnSync('secret-tool', ['clear', 'target', VAULT_TARGET], { stdio: 'ignore' });
  await rm(join(dataHome(), IDENTIFIER), { recursive: true, force: true });
  await rm(join(cacheHome(), IDENTIFIER), { recursive: true, force: true });
}

/** Whether the session's keyring holds a session of the program. */
export function vaultHoldsSession(): boolean {
  const found = spawnSync('secret-tool', ['search', '--all', 'target', VAULT_TARGET], {
    encoding: 'utf8',
  });
  // Attributes only: the secret is never printed.
  return /^attribute\.target = /m.test(`${found.stdout}${found.stderr}`);
}

/** The X windows of `pid` titled like the main window (only those mapped, if `shown`). */
function mainWindows(pid: number, shown: 'shown' | 'any'): string[] {
  const found = spawnSync(
    'xdotool',
    [
      'search',
      '--all',
      ...(shown === 'shown' ? ['--onlyvisible'] : []),
      '--pid',
      String(pid),
      '--name',
      `^${WINDOW_TITLE}$`,
    ],
    { encoding: 'utf8' },
  );
  return found.status === 0 ? found.stdout.split('\n').filter((id) => id !== '') : [];
}

/** Whether the main window of `pid` is mapped on the display. */
export function mainWindowShown(pid: number): boolean {
  return mainWindows(pid, 'shown').length > 0;
}

/** Starts the built program as a user would, with no switch; resolves with its exit code. */
export function startPlainly(timeout = 30_000): Promise<number | null> {
  const child = spawn(PROGRAM, [], {
    stdio: 'ignore',
    env: { ...process.env, ...shiftedClockEnvironment({ realMonotonic: true }) },
  });
  return new Promise((ended, failed) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      failed(new Error(`a plain start of ${PROGRAM} did not end within ${String(timeout)} ms`));
    }, timeout);
    child.once('error', failed);
    child.once('exit', (code) => {
      clearTimeout(timer);
      ended(code);
    });
  });
}

export class RunningTavlo {
  readonly page: Page;

  constructor(
    readonly session: WebDriverSession,
    readonly standIn: StandInControl,
    /** The program's own process (not the driver's). */
    readonly pid: number,
    private readonly outputFile: string,
  ) {
    this.page = new Page(session, () =>
      this.alive() ? null : `the program (pid ${String(pid)}) has ended`,
    );
  }

  alive(): boolean {
    return processExists(this.pid);
  }

  /** Everything the program printed on its standard output and error so far. */
  async output(): Promise<string> {
    return readFile(this.outputFile, 'utf8').catch(() => '');
  }

  /**
   * Clicks the element with the display's own pointer. The driver's click waits for the window to
   * draw again afterwards, which never happens when the click hides the window.
   */
  async pressWithPointer(element: ElementReference): Promise<void> {
    const [window] = mainWindows(this.pid, 'shown');
    if (window === undefined) throw new Error('the main window is not shown');
    const centre = await this.session.execute(
      `const box = arguments[0].getBoundingClientRect();
       return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
      element,
    );
    if (!Array.isArray(centre)) throw new Error('the element has no box');
    const [x, y] = centre.map(String);
    const clicked = spawnSync('xdotool', [
      'mousemove',
      '--sync',
      '--window',
      window,
      x ?? '0',
      y ?? '0',
      'click',
      '1',
    ]);
    if (clicked.status !== 0) throw new Error(`xdotool could not click: ${String(clicked.stderr)}`);
  }

  /** Resizes the main window and waits until its page has that size. */
  async resize(size: { readonly width: number; readonly height: number }): Promise<void> {
    await this.session.setWindowSize(size);
    await this.page.waitForValue(
      `a window of ${String(size.width)}×${String(size.height)}`,
      'return [window.innerWidth, window.innerHeight];',
      [size.width, size.height],
    );
  }

  /** The pairing screen shows a QR code and the service holds its ticket. */
  async waitForPairing(): Promise<{ id: string; verificationCode: string }> {
    await this.waitForFirstScreen(QR_IMAGE);
    return waitUntil(
      'a pending pairing at the service',
      async () => (await this.standIn.pairings()).find((p) => p.status === 'pending') ?? null,
      { stop: () => (this.alive() ? null : 'the program has ended') },
    );
  }

  /** A program started again on a stored session shows the signed-in shell as its first screen. */
  async waitForRestoredShell(): Promise<void> {
    await this.waitForFirstScreen(SIGNED_IN_SHELL);
  }

  /**
   * Whether the start hung: the program runs but its first page did not finish loading in the
   * time a loaded machine needs. Now and then (about one start in a hundred on a loaded machine)
   * the engine's first load never ends, and every command on the page waits on it.
   */
  async startHung(): Promise<boolean> {
    try {
      await waitUntil(
        'the first page to load',
        async () =>
          !this.alive() ||
          (await this.session.execute('return document.readyState;')) === 'complete',
        { timeout: FIRST_PAGE_LOAD_TIMEOUT_MS },
      );
      return false;
    } catch {
      return this.alive();
    }
  }

  /** What the program's processes are doing now. */
  processReport(): string {
    return processReport(this.pid);
  }

  private async waitForFirstScreen(selector: string): Promise<void> {
    try {
      await this.page.waitFor(selector, undefined, FIRST_SCREEN_TIMEOUT_MS);
    } catch (error) {
      if (!this.alive()) throw error;
      const message = error instanceof Error ? error.message : String(error);
      throw new Error(`${message}\n${processReport(this.pid)}`, { cause: error });
    }
  }

  /** Pairs through the service's control (as the phone app would) and waits for the shell. */
  async signIn(userId?: string): Promise<void> {
    const pairing = await this.waitForPairing();
    await this.standIn.approvePairing(pairing.id, userId);
    await this.page.waitFor(SIGNED_IN_SHELL);
  }
}

/** A start in progress or done: what must be ended, even if the start failed halfway. */
export interface Launched {
  driver: ChildProcess;
  session: WebDriverSession | null;
  pid: number | null;
  work: string;
}

/** Ends the session, the program and the driver of a start, and removes its scratch files. */
export async function endLaunched(ending: Launched | null): Promise<void> {
  if (ending === null) return;
  // Ending the session closes the browser as the driver does; whatever is left is ended here.
  await ending.session?.delete().catch(() => undefined);
  if (ending.pid !== null && processExists(ending.pid)) {
    process.kill(ending.pid, 'SIGTERM');
    const pid = ending.pid;
    await waitUntil('the program to end', () => Promise.resolve(!processExists(pid)), {
      timeout: PROCESS_END_TIMEOUT_MS,
    }).catch(() => {
      process.kill(pid, 'SIGKILL');
    });
  }
  ending.driver.kill('SIGTERM');
  if (!(await waitForExit(ending.driver, PROCESS_END_TIMEOUT_MS))) ending.driver.kill('SIGKILL');
  await rm(ending.work, { recursive: true, force: true });
}

/**
 * Starts the program through a WebDriver server of its own. `track` is handed the start as soon as
 * there is something to end, so a caller can end it with `endLaunched` even when the start fails.
 * `environment` is added to what the program inherits.
 */
export async function launchThroughDriver(
  standIn: StandInControl,
  environment: Readonly<Record<string, string>>,
  track: (launched: Launched) => void,
): Promise<RunningTavlo> {
  const work = await mkdtemp(join(tmpdir(), 'tavlo-webdriver-'));
  const outputFile = join(work, 'output.log');
  const pidFile = join(work, 'program.pid');
  const port = await freePort();
  // The driver passes its environment to the program it starts.
  const driver = spawn(DRIVER, [`--port=${String(port)}`], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env,
      ...shiftedClockEnvironment({ realMonotonic: true }),
      ...environment,
      TAVLO_PROGRAM: PROGRAM,
      TAVLO_PROGRAM_OUTPUT: outputFile,
      TAVLO_PROGRAM_PID_FILE: pidFile,
    },
  });
  let driverErrors = '';
  driver.stderr.on('data', (chunk: Buffer) => {
    driverErrors += chunk.toString();
  });
  const launched: Launched = { driver, session: null, pid: null, work };
  track(launched);
  const driverUrl = `http://127.0.0.1:${String(port)}`;
  await waitUntil('the WebDriver server', () => driverReady(driverUrl), {
    timeout: DRIVER_START_TIMEOUT_MS,
    stop: () => (driver.exitCode === null ? null : `the WebDriver server ended: ${driverErrors}`),
  });

  const session = await WebDriverSession.create(driverUrl, {
    'webkitgtk:browserOptions': { binary: LOGGED_PROGRAM, args: [AUTOMATION_SWITCH] },
  }).catch(async (error: unknown) => {
    const output = await readFile(outputFile, 'utf8').catch(() => '');
    const pid = await programPid(pidFile);
    launched.pid = pid;
    const running = pid !== null && processExists(pid);
    const report = running ? processReport(pid) : 'the program is not running';
    const message = error instanceof Error ? error.message : String(error);
    const details = `${message}\nprogram output:\n${output}\ndriver output:\n${driverErrors}\n${report}`;
    // The driver gave up waiting for the program it started: a start that hung in the engine.
    if (error instanceof Error && error.name === 'TimeoutError') {
      throw new SessionNotStarted(details);
    }
    throw new Error(details);
  });
  launched.session = session;
  const pid = await programPid(pidFile);
  if (pid === null) throw new Error(`the program's process id is not in ${pidFile}`);
  launched.pid = pid;
  return new RunningTavlo(session, standIn, pid, outputFile);
}

/** The driver never opened a session with the program it started; `message` says what ran. */
export class SessionNotStarted extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'SessionNotStarted';
  }
}

async function programPid(pidFile: string): Promise<number | null> {
  const text = await readFile(pidFile, 'utf8').catch(() => '');
  const pid = Number(text.trim());
  return text.trim() !== '' && Number.isInteger(pid) ? pid : null;
}
