// The scheduler of `make test` (tools/test-stages.sh), run in its plan mode: nothing is built or
// tested, the stages are stand-ins on a clock of the plan's own, and the log says when each
// started with what share of the pool, grew and ended.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILDS = ['native', 'web-check', 'asan', 'fuzz', 'tidy', 'native-unit'];
const WINDOWS = ['native-integration', 'webdriver-alone', 'clock-matrix-webdriver-alone'];
const SHARED_WINDOWS = ['webdriver-shared', 'clock-matrix-webdriver-shared'];
const INPUTS = {
  'format-check': ['deps'],
  web: ['deps'],
  e2e: ['web'],
  native: ['web'],
  'web-check': ['web'],
  asan: ['web'],
  fuzz: ['asan'],
  tidy: ['native'],
  'native-unit': ['asan'],
  'native-integration': ['native', 'asan'],
  'webdriver-shared': ['native'],
  'clock-matrix-webdriver-shared': ['native'],
  'webdriver-alone': ['native'],
  'clock-matrix-webdriver-alone': ['native'],
  'clock-matrix-e2e': ['web'],
};

const plans = new Map();

/** The plan on `cores` cores, replayed: every stage's share over time. */
function plan(cores) {
  if (!plans.has(cores)) plans.set(cores, replay(cores));
  return plans.get(cores);
}

function replay(cores) {
  const logs = mkdtempSync(path.join(tmpdir(), 'test-stages-plan-'));
  let output;
  try {
    output = execFileSync('bash', ['tools/test-stages.sh', '--plan', '--cores', String(cores)], {
      cwd: ROOT,
      env: { ...process.env, TEST_STAGE_LOGS: logs },
      encoding: 'utf8',
    });
  } finally {
    rmSync(logs, { recursive: true, force: true });
  }
  const held = new Map();
  const stages = new Map();
  let mostHeld = 0;
  const overlaps = [];
  for (const line of output.split('\n')) {
    const start = /^test stages: (\S+) started at (\d+) s with (\d+) of (\d+) cores/.exec(line);
    const grow = /^test stages: (\S+) grows to (\d+) of \d+ cores at (\d+) s/.exec(line);
    const end = /^══ (\S+): (\w+) after (\d+) s/.exec(line);
    if (start) {
      const [, name, at, share] = start;
      for (const other of held.keys()) overlaps.push([name, other]);
      held.set(name, Number(share));
      stages.set(name, { start: Number(at), firstShare: Number(share), share: Number(share) });
    } else if (grow) {
      const [, name, share] = grow;
      held.set(name, Number(share));
      stages.get(name).share = Number(share);
    } else if (end) {
      const [, name, result, after] = end;
      held.delete(name);
      const stage = stages.get(name);
      stage.result = result;
      stage.end = stage.start + Number(after);
    }
    mostHeld = Math.max(
      mostHeld,
      [...held.values()].reduce((sum, share) => sum + share, 0),
    );
  }
  return { stages, mostHeld, overlaps };
}

const together = (overlaps, a, b) =>
  overlaps.some(([x, y]) => (x === a && y === b) || (x === b && y === a));

describe('the plan of make test', () => {
  it.each([1, 2, 3, 8, 16])(
    'on %i cores runs every stage once, within the pool, after its inputs',
    (cores) => {
      const { stages, mostHeld, overlaps } = plan(cores);
      expect([...stages.keys()].sort()).toEqual(['deps', ...Object.keys(INPUTS)].sort());
      for (const [name, stage] of stages) {
        expect(stage.result, name).toBe('passed');
        expect(stage.firstShare, name).toBeGreaterThanOrEqual(1);
        expect(stage.share, name).toBeLessThanOrEqual(cores);
        for (const input of INPUTS[name] ?? []) {
          expect(stage.start, `${name} after ${input}`).toBeGreaterThanOrEqual(
            stages.get(input).end,
          );
        }
      }
      expect(mostHeld).toBeLessThanOrEqual(cores);
      // A window suite runs with nothing beside it.
      for (const window of WINDOWS) {
        for (const other of stages.keys()) {
          if (other !== window) expect(together(overlaps, window, other), other).toBe(false);
        }
      }
    },
    120_000,
  );

  it('on two cores runs one build at a time and one Chromium file beside it', () => {
    const { stages, overlaps } = plan(2);
    for (const a of BUILDS) {
      for (const b of BUILDS) {
        if (a < b) expect(together(overlaps, a, b), `${a} and ${b}`).toBe(false);
      }
      expect(stages.get(a).firstShare, a).toBe(1);
    }
    expect(stages.get('e2e').firstShare).toBe(1);
    expect(together(overlaps, 'e2e', 'native')).toBe(true);
  }, 120_000);

  it('on eight cores starts the Chromium suite with half and grows it once the builds are done', () => {
    const { stages } = plan(8);
    const e2e = stages.get('e2e');
    expect(e2e.firstShare).toBe(4);
    expect(e2e.share).toBeGreaterThan(e2e.firstShare);
    const lastBuild = Math.max(...BUILDS.map((name) => stages.get(name).end));
    expect(e2e.end).toBeGreaterThan(lastBuild);
    expect(e2e.start).toBeLessThan(stages.get('native').start + 1);
  }, 120_000);

  it('on eight cores runs the shared real-window files and both Chromium runners beside each other', () => {
    const { stages, overlaps } = plan(8);
    for (const shared of SHARED_WINDOWS) {
      expect(together(overlaps, shared, 'e2e'), shared).toBe(true);
      expect(stages.get(shared).firstShare, shared).toBeLessThanOrEqual(2);
    }
    expect(together(overlaps, 'e2e', 'clock-matrix-e2e')).toBe(true);
    // The files that run alone come last, once everything else has ended.
    const lastShared = Math.max(
      ...['e2e', 'clock-matrix-e2e', ...SHARED_WINDOWS, ...BUILDS].map(
        (name) => stages.get(name).end,
      ),
    );
    for (const window of WINDOWS)
      expect(stages.get(window).start, window).toBeGreaterThanOrEqual(lastShared);
  }, 120_000);
});
