// Fails when the module graph of the web client or of the end-to-end tooling has a cycle. Type-only imports count too: a cycle of
// types still ties the modules' designs together.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';

const ROOT = join(import.meta.dirname, '..');
const SOURCE_ROOTS = ['web', 'e2e'];

function sourceFiles(directory: string): string[] {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    const path = join(directory, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const config = ts.getParsedCommandLineOfConfigFile(
  join(ROOT, 'tsconfig.json'),
  {},
  {
    ...ts.sys,
    onUnRecoverableConfigFileDiagnostic: (diagnostic) => {
      throw new Error(ts.flattenDiagnosticMessageText(diagnostic.messageText, '\n'));
    },
  },
);
if (config === undefined) throw new Error('tsconfig.json could not be read');

const files = SOURCE_ROOTS.flatMap((root) => sourceFiles(join(ROOT, root)));
const known = new Set(files);
const edges = new Map<string, string[]>();
for (const file of files) {
  const { importedFiles } = ts.preProcessFile(readFileSync(file, 'utf8'), true, true);
  const targets = importedFiles.flatMap(({ fileName }) => {
    const resolved = ts.resolveModuleName(fileName, file, config.options, ts.sys).resolvedModule;
    return resolved !== undefined && known.has(resolved.resolvedFileName)
      ? [resolved.resolvedFileName]
      : [];
  });
  edges.set(file, targets);
}

// Tarjan's strongly connected components; any component of more than one module (or a module
// importing itself) is a cycle.
const index = new Map<string, number>();
const lowLink = new Map<string, number>();
const stack: string[] = [];
const onStack = new Set<string>();
const cycles: string[][] = [];
let counter = 0;

function visit(file: string): void {
  index.set(file, counter);
  lowLink.set(file, counter);
  counter += 1;
  stack.push(file);
  onStack.add(file);
  for (const target of edges.get(file) ?? []) {
    if (!index.has(target)) {
      visit(target);
      lowLink.set(file, Math.min(lowLink.get(file) ?? 0, lowLink.get(target) ?? 0));
    } else if (onStack.has(target)) {
      lowLink.set(file, Math.min(lowLink.get(file) ?? 0, index.get(target) ?? 0));
    }
  }
  if (lowLink.get(file) !== index.get(file)) return;
  const component: string[] = [];
  let member: string | undefined;
  do {
    member = stack.pop();
    if (member === undefined) break;
    onStack.delete(member);
    component.push(member);
  } while (member !== file);
  if (component.length > 1 || (edges.get(file) ?? []).includes(file)) cycles.push(component);
}

for (const file of files) if (!index.has(file)) visit(file);

if (cycles.length > 0) {
  for (const cycle of cycles) {
    console.error(`Import cycle: ${cycle.map((file) => relative(ROOT, file)).join(' <-> ')}`);
  }
  process.exit(1);
}
console.log(
  `No import cycle among ${files.length} modules under ${SOURCE_ROOTS.map((root) => `${root}/`).join(' and ')}.`,
);
