// The real-window benchmark: the built program next to WebKitGTK's own MiniBrowser on about:blank,
// alternating in each round, each start in its own isolated session (X server, D-Bus, keyring,
// home) so every Tavlo start meets the pairing screen. The stand-in service approves the pairing.
//   node --import tsx tools/bench-window/main.ts [--rounds 3] [--program build/tavlo]
import { execFile, spawn } from 'node:child_process';
import { connect } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { parseArgs, promisify } from 'node:util';
import type { Figures, Kind } from './measure';

const run = promisify(execFile);

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const STAND_IN_PORT = 8090;
/** Long enough for the pairing screen to be measured before the stand-in approves it. */
const APPROVE_AFTER_MS = 6_000;
const STAND_IN_TIMEOUT_MS = 30_000;
const MIB = 1024 * 1024;

const { values } = parseArgs({
  options: {
    rounds: { type: 'string', default: '3' },
    program: { type: 'string', default: 'build/tavlo' },
  },
});
const rounds = Number(values.rounds);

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

async function startStandIn() {
  if (await portAnswers(STAND_IN_PORT)) {
    throw new Error(`port ${STAND_IN_PORT} is taken: stop whatever listens there first`);
  }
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

async function measureOnce(kind: Kind): Promise<Figures> {
  const command = kind === 'tavlo' ? [values.program] : [MINIBROWSER, 'about:blank'];
  const { stdout } = await run(
    'tools/run-isolated.sh',
    ['node', '--import', 'tsx', 'tools/bench-window/measure.ts', kind, ...command],
    { maxBuffer: 1024 * 1024 },
  );
  const last = stdout.trim().split('\n').at(-1) ?? '';
  return JSON.parse(last) as Figures;
}

const median = (numbers: readonly number[]) => {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1
    ? (sorted[middle] ?? 0)
    : ((sorted[middle - 1] ?? 0) + (sorted[middle] ?? 0)) / 2;
};

type Measure = Exclude<keyof Figures, 'kind'>;
const ROWS: readonly { key: Measure; label: string; show: (value: number) => string }[] = [
  { key: 'windowSeconds', label: 'first visible window', show: (s) => `${s.toFixed(2)} s` },
  { key: 'nonBlankSeconds', label: 'first non-blank frame', show: (s) => `${s.toFixed(2)} s` },
  { key: 'completeSeconds', label: 'first screen complete', show: (s) => `${s.toFixed(2)} s` },
  {
    key: 'firstScreenBytes',
    label: 'tree distinct pages, first screen',
    show: (b) => `${(b / MIB).toFixed(0)} MiB`,
  },
  {
    key: 'idleBytes',
    label: 'tree distinct pages, idle 10 s',
    show: (b) => `${(b / MIB).toFixed(0)} MiB`,
  },
  {
    key: 'idleCpuShare',
    label: 'idle CPU over 30 s',
    show: (share) => `${(share * 100).toFixed(2)} %`,
  },
];

const standIn = await startStandIn();
try {
  const results: Figures[] = [];
  for (let round = 1; round <= rounds; round += 1) {
    // Alternate which goes first, so neither always meets a warmer page cache.
    const order: Kind[] = round % 2 === 1 ? ['minibrowser', 'tavlo'] : ['tavlo', 'minibrowser'];
    for (const kind of order) {
      const figures = await measureOnce(kind);
      console.error(`round ${round} ${kind}: ${JSON.stringify(figures)}`);
      results.push(figures);
    }
  }
  const of = (kind: Kind, key: Measure) =>
    median(results.filter((figures) => figures.kind === kind).map((figures) => figures[key]));
  console.log(
    `Real window, median of ${rounds} rounds (Tavlo signed in at "idle"; MiniBrowser on about:blank)`,
  );
  console.log(
    `${'measure'.padEnd(36)}${'Tavlo'.padStart(12)}${'MiniBrowser'.padStart(14)}${'ratio'.padStart(9)}`,
  );
  for (const { key, label, show } of ROWS) {
    const tavlo = of('tavlo', key);
    const floor = of('minibrowser', key);
    const ratio = floor > 0 ? `${(tavlo / floor).toFixed(2)}×` : '–';
    console.log(
      `${label.padEnd(36)}${show(tavlo).padStart(12)}${show(floor).padStart(14)}${ratio.padStart(9)}`,
    );
  }
} finally {
  if (standIn.pid !== undefined) process.kill(-standIn.pid, 'SIGTERM');
}
