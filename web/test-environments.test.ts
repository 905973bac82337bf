// @vitest-environment node
// Test files that need no page run in the node environment, named on their first line; the rest
// get jsdom (vite.config.ts). A file that renders or reaches for the page must not be among the
// node ones: it would pass there only as long as nothing it loads touches the page.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const webRoot = fileURLToPath(new URL('.', import.meta.url));
const nodeMark = /^\/\/ @vitest-environment node\n/;
const pageImports = /from '(?:@testing-library\/[^']+|react-dom(?:\/[^']*)?|jsdom)'/;

function testFiles(directory: string): string[] {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    const path = join(directory, entry.name);
    if (entry.isDirectory()) return testFiles(path);
    return /\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

it('runs no file that renders or loads a page helper in the node environment', () => {
  const files = testFiles(webRoot).map((path) => ({
    name: relative(webRoot, path),
    source: readFileSync(path, 'utf8'),
  }));
  const nodeFiles = files.filter(({ source }) => nodeMark.test(source));
  expect(nodeFiles.map(({ name }) => name)).toContain('test-environments.test.ts');
  expect(
    nodeFiles.filter(({ source }) => pageImports.test(source)).map(({ name }) => name),
  ).toEqual([]);
});

it('names the environment on the first line only, where every reader looks', () => {
  const elsewhere = testFiles(webRoot)
    .filter((path) => {
      const source = readFileSync(path, 'utf8');
      return (
        source.includes('@vitest-environment') && !/^\/\/ @vitest-environment \w+\n/.test(source)
      );
    })
    .map((path) => relative(webRoot, path));
  expect(elsewhere).toEqual([]);
});
