// The JavaScript the first screen loads before it can draw: the built page's entry script and every
// module it preloads, measured gzipped. Fails when that passes the budget; later pages load lazily.
//   node --import tsx tools/initial-js-budget.ts [dist]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

/** The most initial JavaScript, gzipped, the first screen may load. */
export const INITIAL_JS_BUDGET_BYTES = 200_000;

/** Chunks only a call loads; the first screen must never name them. */
export const CALL_ONLY_CHUNKS = ['call-media', 'livekit-core'] as const;

/** The initial scripts that are call-only chunks. */
export function callOnlyScripts(scripts: readonly string[]): string[] {
  return scripts.filter((script) => {
    const file = script.slice(script.lastIndexOf('/') + 1);
    return CALL_ONLY_CHUNKS.some((chunk) => file.startsWith(`${chunk}-`));
  });
}

/** The site-root paths of the entry scripts and module preloads named by the page. */
export function initialScripts(html: string): string[] {
  const scripts: string[] = [];
  for (const [tag] of html.matchAll(/<(?:script|link)\b[^>]*>/g)) {
    const isEntry = /^<script\b/.test(tag) && /\btype="module"/.test(tag);
    const isPreload = /^<link\b/.test(tag) && /\brel="modulepreload"/.test(tag);
    const source = /\b(?:src|href)="([^"]+)"/.exec(tag)?.[1];
    if ((isEntry || isPreload) && source !== undefined) scripts.push(source);
  }
  return scripts;
}

const dist = process.argv[2] ?? 'dist';
const scripts = initialScripts(readFileSync(join(dist, 'index.html'), 'utf8'));
if (scripts.length === 0) {
  console.error(`${dist}/index.html names no entry script`);
  process.exit(1);
}
const callOnly = callOnlyScripts(scripts);
if (callOnly.length > 0) {
  console.error(`The first screen loads call-only chunks: ${callOnly.join(', ')}`);
  process.exit(1);
}
let total = 0;
for (const script of scripts) {
  const size = gzipSync(readFileSync(join(dist, script))).length;
  total += size;
  console.log(`  ${(size / 1000).toFixed(1).padStart(6)} KB  ${script}`);
}
const verdict = total <= INITIAL_JS_BUDGET_BYTES ? 'within' : 'OVER';
console.log(
  `Initial JavaScript (gzip): ${(total / 1000).toFixed(1)} KB, ${verdict} the budget of ${INITIAL_JS_BUDGET_BYTES / 1000} KB`,
);
if (total > INITIAL_JS_BUDGET_BYTES) process.exit(1);
