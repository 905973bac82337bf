// Benchmark: listing 1,000 stored drafts of 4,096 units each (what the chat list reads for its
// previews), through the composer store over an in-memory store file, so the figure is the
// store's own reading and checking, without the shell's message passing. Prints the median and
// the slowest of several runs and fails when the median passes 100 ms.
//   node --import tsx e2e/bench/composer-drafts.bench.ts
import { performance } from 'node:perf_hooks';
import { ComposerStore } from '../../web/composer/drafts/composer-store';
import type { KeyValueStore } from '../../web/service/native/store';

const LIMIT_MS = 100;
const DRAFTS = 1000;
const RUNS = 15;
const BODY = 'Assalomu alaykum, ertaga soat 10 da uchrashamiz. '.repeat(90).slice(0, 4096);

function memoryFile(content: Map<string, unknown>): KeyValueStore {
  const fail = () => Promise.reject(new Error('not used by the benchmark'));
  return {
    path: 'bench/composer.json',
    get: (key) => Promise.resolve(content.get(key)),
    set: (key, value) => {
      content.set(key, value);
      return Promise.resolve();
    },
    delete: (key) => Promise.resolve(content.delete(key)),
    has: (key) => Promise.resolve(content.has(key)),
    entries: () => Promise.resolve([...content.entries()]),
    keys: () => Promise.resolve([...content.keys()]),
    values: () => Promise.resolve([...content.values()]),
    length: () => Promise.resolve(content.size),
    clear: fail,
    reset: fail,
    reload: fail,
    save: () => Promise.resolve(),
  };
}

async function main(): Promise<void> {
  const content = new Map<string, unknown>();
  for (let index = 0; index < DRAFTS; index += 1) {
    content.set(`draft:c-${String(index)}`, {
      body: BODY,
      format: null,
      replyToId: null,
      updatedAt: '2026-12-13T09:30:00.000Z',
      media: [],
    });
  }
  const store = new ComposerStore('u-bench', () => Promise.resolve(memoryFile(content)));
  const times: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const started = performance.now();
    const listed = await store.listDrafts();
    times.push(performance.now() - started);
    if (listed.length !== DRAFTS) throw new Error(`listed ${String(listed.length)} drafts`);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)] ?? Infinity;
  const slowest = times.at(-1) ?? Infinity;
  console.log(
    `composer drafts: listDrafts of ${String(DRAFTS)} drafts of 4,096 units: median ${median.toFixed(1)} ms, slowest ${slowest.toFixed(1)} ms (limit ${String(LIMIT_MS)} ms)`,
  );
  if (median > LIMIT_MS) process.exitCode = 1;
}

await main();
