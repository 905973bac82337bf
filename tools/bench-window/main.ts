// The real-window benchmark. The built program next to WebKitGTK's own MiniBrowser on about:blank
// (with the engine's default rendering, and with the rendering the program chooses on this
// machine) and next to two floors built beside it: a bare web view configured as the program
// configures its own, on about:blank and showing a static copy of the pairing screen made from the
// built client. The five alternate in each round, each start in its own isolated session (X
// server, D-Bus, keyring, home), so every Tavlo start meets the pairing screen; the stand-in
// service approves the pairing. Then the long lists in the real program (lists.ts), pinned to
// two cores. Prints one table. Run through run.sh, which gives it a network of its own.
//   tools/bench-window/run.sh [--rounds 3] [--quick] [--lists-cores 0,1] [--only window|lists]
//                             [--program build/tavlo] [--bare-view build/tavlo_bare_view]
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { pathToFileURL } from 'node:url';
import { parseArgs, promisify } from 'node:util';
import type { ListFigures } from './lists';
import type { Figures } from './measure';
import { commandOf, KINDS, type Kind, type Programs } from './subjects';
import { printTable, type Medians } from './table';

const run = promisify(execFile);

const STAND_IN_PORT = 8090;
/** Long enough for the pairing screen to be measured before the stand-in approves it. */
const APPROVE_AFTER_MS = 6_000;
const STAND_IN_TIMEOUT_MS = 30_000;
const OUTPUT_LIMIT = 16 * 1024 * 1024;

const { values } = parseArgs({
  options: {
    rounds: { type: 'string' },
    quick: { type: 'boolean', default: false },
    'lists-cores': { type: 'string', default: '0,1' },
    only: { type: 'string' },
    program: { type: 'string', default: 'build/tavlo' },
    'bare-view': { type: 'string', default: 'build/tavlo_bare_view' },
  },
});
const rounds = Number(values.rounds ?? (values.quick ? '1' : '3'));
const program = resolve(values.program);
const bareView = resolve(values['bare-view']);

const portAnswers = (port: number) =>
  new Promise<boolean>((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => {
      resolve(false);
    });
  });

async function checkPortFree() {
  if (await portAnswers(STAND_IN_PORT)) {
    throw new Error(`port ${String(STAND_IN_PORT)} is taken: stop whatever listens there first`);
  }
}

async function startStandIn() {
  await checkPortFree();
  const standIn = spawn(
    'bash',
    // Quiet: the demo's people type and write every 45 s, and a 30 s window that catches one
    // measures the chat's live updates (several % of a core), not an idle window.
    ['e2e/stand-in/demo.sh', '--quiet', '--approve-after', String(APPROVE_AFTER_MS)],
    { stdio: 'ignore', detached: true },
  );
  const deadline = performance.now() + STAND_IN_TIMEOUT_MS;
  while (!(await portAnswers(STAND_IN_PORT))) {
    if (performance.now() > deadline) throw new Error('the stand-in did not start');
    await sleep(100);
  }
  return standIn;
}

/** A script of this directory in its own isolated session; answers its last line of output. */
async function isolated(
  script: string,
  args: readonly string[],
  environment: Record<string, string> = {},
  cores?: string,
): Promise<string> {
  const command = [
    'tools/run-isolated.sh',
    'node',
    '--import',
    'tsx',
    `tools/bench-window/${script}`,
    ...args,
  ];
  const [file = '', ...rest] = cores === undefined ? command : ['taskset', '-c', cores, ...command];
  const { stdout } = await run(file, rest, {
    maxBuffer: OUTPUT_LIMIT,
    env: { ...process.env, ...environment, TAVLO_PROGRAM: program },
  });
  return stdout.trim().split('\n').at(-1) ?? '';
}

async function measureOnce(kind: Kind, programs: Programs): Promise<Figures> {
  const { argv, environment } = commandOf(kind, programs);
  return JSON.parse(await isolated('measure.ts', [kind, ...argv], environment)) as Figures;
}

const median = (numbers: readonly number[]) => {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1
    ? (sorted[middle] ?? 0)
    : ((sorted[middle - 1] ?? 0) + (sorted[middle] ?? 0)) / 2;
};

function mediansOf(results: readonly Figures[]): Medians {
  const of = (kind: Kind) => {
    const mine = results.filter((figures) => figures.kind === kind);
    const pick = (key: Exclude<keyof Figures, 'kind'>) => median(mine.map((f) => f[key]));
    return {
      windowSeconds: pick('windowSeconds'),
      nonBlankSeconds: pick('nonBlankSeconds'),
      completeSeconds: pick('completeSeconds'),
      firstScreenBytes: pick('firstScreenBytes'),
      idleBytes: pick('idleBytes'),
      idleCpuShare: pick('idleCpuShare'),
    };
  };
  return Object.fromEntries(KINDS.map((kind) => [kind, of(kind)])) as unknown as Medians;
}

async function windowFigures(scratch: string): Promise<{ medians: Medians; programs: Programs }> {
  const { stdout: rendering } = await run(bareView, ['--rendering']);
  const staticCopy = join(scratch, 'pairing.html');
  await checkPortFree();
  await isolated('static-copy.ts', [staticCopy]);
  const programs: Programs = {
    tavlo: program,
    bareView,
    staticCopyUrl: pathToFileURL(staticCopy).href,
    withoutCompositing: rendering.trim() === 'without-compositing',
  };
  const standIn = await startStandIn();
  try {
    const results: Figures[] = [];
    for (let round = 1; round <= rounds; round += 1) {
      // Each round starts one further along, so none always meets a warmer page cache.
      const order = KINDS.map((_, index) => KINDS[(index + round - 1) % KINDS.length] ?? 'tavlo');
      for (const kind of order) {
        const figures = await measureOnce(kind, programs);
        console.error(`round ${String(round)} ${kind}: ${JSON.stringify(figures)}`);
        results.push(figures);
      }
    }
    return { medians: mediansOf(results), programs };
  } finally {
    if (standIn.pid !== undefined) process.kill(-standIn.pid, 'SIGTERM');
    await sleep(1_000);
  }
}

async function listFigures(): Promise<ListFigures> {
  await checkPortFree();
  const line = await isolated(
    'lists.ts',
    values.quick ? ['--quick'] : [],
    {},
    values['lists-cores'],
  );
  return JSON.parse(line) as ListFigures;
}

const scratch = await mkdtemp(join(tmpdir(), 'tavlo-bench-window-'));
try {
  const window = values.only === 'lists' ? null : await windowFigures(scratch);
  const lists = values.only === 'window' ? null : await listFigures();
  const rendering = (programs: Programs) =>
    programs.withoutCompositing
      ? 'without compositing, as the program renders here (WEBKIT_DISABLE_COMPOSITING_MODE=1)'
      : 'with the engine default, as the program renders here';
  const heading = [
    `Real window${values.quick ? ' (quick)' : ''}.`,
    window === null
      ? ''
      : `Median of ${String(rounds)} round${rounds === 1 ? '' : 's'}; Tavlo signed in at "idle"; MiniBrowser and the bare view on about:blank. "MB as Tavlo": MiniBrowser ${rendering(window.programs)}. "static copy": the pairing screen's DOM and CSS with its QR code, no script, in the bare view.`,
    lists === null
      ? ''
      : `Lists in the real program under taskset -c ${values['lists-cores']}, the stand-in paging 40 a time. Main thread: ${lists.method}${lists.longTaskObserver ? '' : '; the engine has no long-task observer'}.`,
  ].filter((text) => text !== '');
  printTable(heading, window?.medians ?? null, lists);
} finally {
  await rm(scratch, { recursive: true, force: true });
}
