// The JavaScript a first screen loads before it can draw, measured gzipped: the built page's entry
// script with every module it preloads and imports, and one of the entry's own later imports (the
// interface of a window with a session, the pairing screen of one without, the QR code's drawing)
// with everything that imports in turn. Each such first screen is held to the budget; later pages
// load lazily.
//   node --import tsx tools/initial-js-budget.ts [dist]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

/** The most initial JavaScript, gzipped, the first screen may load. */
export const INITIAL_JS_BUDGET_BYTES = 150_000;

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

/** The sibling scripts a built chunk imports: statically, and with `dynamic` also its `import()`s. */
export function importedScripts(code: string, dynamic: boolean): string[] {
  const found = [...code.matchAll(/\b(?:from|import)\s*"\.\/([^"]+\.js)"/g)].map(
    (match) => match[1],
  );
  if (dynamic) {
    for (const match of code.matchAll(/\bimport\(\s*[`'"]\.\/([^`'"]+\.js)[`'"]\s*\)/g)) {
      found.push(match[1]);
    }
  }
  return found.filter((name): name is string => name !== undefined);
}

function closureOf(
  start: readonly string[],
  read: (path: string) => string,
  followDynamic: (path: string) => boolean,
): string[] {
  const seen = new Set<string>();
  const queue = [...start];
  for (let path = queue.shift(); path !== undefined; path = queue.shift()) {
    if (seen.has(path)) continue;
    seen.add(path);
    const folder = path.slice(0, path.lastIndexOf('/') + 1);
    for (const name of importedScripts(read(path), followDynamic(path))) queue.push(folder + name);
  }
  return [...seen];
}

/**
 * The page's first screens: for each of the entry's own dynamic imports, the page's scripts with
 * that import and, transitively, everything those scripts import statically; the page's scripts
 * alone when the entry imports nothing later. `read` gives a site-root path's code.
 */
export function firstScreens(
  html: string,
  read: (path: string) => string,
): { readonly via: string; readonly scripts: string[] }[] {
  const named = initialScripts(html);
  const entry = named[0];
  if (entry === undefined) return [];
  const page = closureOf(named, read, () => false);
  const folder = entry.slice(0, entry.lastIndexOf('/') + 1);
  const later = importedScripts(read(entry), true)
    .map((name) => folder + name)
    .filter((path) => !page.includes(path));
  if (later.length === 0) return [{ via: entry, scripts: page }];
  return later.map((path) => ({
    via: path,
    scripts: closureOf([...page, path], read, () => false),
  }));
}

/** The module preloads the page names: the engine would fetch each of those scripts twice. */
export function modulePreloads(html: string): string[] {
  return [...html.matchAll(/<link\b[^>]*\brel="modulepreload"[^>]*>/g)].map((match) => match[0]);
}

const dist = process.argv[2] ?? 'dist';
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const preloads = modulePreloads(html);
if (preloads.length > 0) {
  console.error(`The page preloads modules the loader fetches again: ${preloads.join(' ')}`);
  process.exit(1);
}
const screens = firstScreens(html, (path) => readFileSync(join(dist, path), 'utf8'));
if (screens.length === 0) {
  console.error(`${dist}/index.html names no entry script`);
  process.exit(1);
}
let over = false;
for (const { via, scripts } of screens) {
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
    `Initial JavaScript with ${via} (gzip): ${(total / 1000).toFixed(1)} KB, ${verdict} the budget of ${INITIAL_JS_BUDGET_BYTES / 1000} KB\n`,
  );
  over ||= total > INITIAL_JS_BUDGET_BYTES;
}
if (over) process.exit(1);
