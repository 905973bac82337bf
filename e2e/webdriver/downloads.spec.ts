// A page never writes files: a script's download link (a blob: with a file name, clicked with no
// user at all), a data: link with a file name and a user's click on a blob: link once each made a
// file in the home directory, silently, under the name the page chose. The application offers no
// file to save, so every download is refused before anything is written, a link with a file name
// to one of the application's own files included.
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { WebDriverSession } from './client';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const NAMES = ['skript.sh', 'data.txt', 'x.txt', 'belgi.svg'];
// An absence can only be watched for a while. The program that saved them wrote each file within
// a second or two of the click; this is several times that on a loaded machine.
const QUIET_MS = 8_000;
const POLL_MS = 250;

/** Every file under `directory` whose name begins with one of the chosen names. */
async function written(directory: string): Promise<string[]> {
  const entries = await readdir(directory, { withFileTypes: true, recursive: true }).catch(
    () => [],
  );
  return entries
    .filter((entry) => NAMES.some((name) => entry.name.startsWith(name)))
    .map((entry) => join(entry.parentPath, entry.name));
}

/** Adds a link with a file name to the page and answers it. */
const ADD_LINK = `
  const [name, source, kind] = arguments;
  const a = document.createElement('a');
  a.download = name;
  a.href = kind === 'blob' ? URL.createObjectURL(new Blob([source])) : source;
  a.textContent = name;
  a.style.cssText = 'position:fixed;left:50%;top:50%;z-index:2147483647;padding:8px;background:#fff';
  document.body.append(a);
  return a;
`;

interface Attempt {
  readonly name: string;
  readonly source: string;
  readonly kind: 'blob' | 'url';
  readonly by: 'script' | 'user';
}

const ATTEMPTS: readonly Attempt[] = [
  // The script of the report, with no click at all.
  { name: 'skript.sh', source: '#!/bin/sh\necho pwned\n', kind: 'blob', by: 'script' },
  { name: 'data.txt', source: 'data:text/plain,pwned', kind: 'url', by: 'script' },
  // The user's own click on a blob: link.
  { name: 'x.txt', source: 'x', kind: 'blob', by: 'user' },
  // One of the application's own files, which the window may show: the navigation rule lets it
  // through, the download rule does not.
  { name: 'belgi.svg', source: '/tavlo-mark.svg', kind: 'url', by: 'script' },
];

describe('downloads', () => {
  it('writes nothing a page asks to save anywhere under the home directory', async () => {
    const home = process.env.HOME;
    if (home === undefined || home === '') throw new Error('no HOME');
    expect(await written(home)).toEqual([]);
    const app = await tavlo.launch(standIn(), 'first');
    await app.signIn();
    const { session } = app.page;

    // One at a time, each watched for a while: a navigation started at once would cancel the
    // download before it, and the watch must give each the time the program that saved them
    // took.
    const files: string[] = [];
    for (const { name, source, kind, by } of ATTEMPTS) {
      const link = WebDriverSession.element(await session.execute(ADD_LINK, name, source, kind));
      if (link === null) throw new Error(`no link ${name}`);
      if (by === 'user') await session.click(link);
      else await session.execute('arguments[0].click();', link);
      const deadline = Date.now() + QUIET_MS;
      let found = await written(home);
      while (Date.now() < deadline && !found.some((path) => path.includes(name))) {
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
        found = await written(home);
      }
      files.splice(0, files.length, ...found);
      await session.execute('arguments[0].remove();', link);
    }
    expect(files).toEqual([]);
    // The window is still the application.
    expect(await session.url()).toMatch(/^tavlo:\/\/localhost\//);
    await app.page.waitFor('.desktop-shell');
  });
});
