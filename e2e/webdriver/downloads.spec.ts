// A page never writes files: a script's download link (a blob: with a file name, clicked with no
// user at all), a data: link with a file name and a user's click on a blob: link once each made a
// file in the home directory, silently, under the name the page chose. The application offers no
// file to save, so every download is refused before anything is written.
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { WebDriverSession } from './client';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const NAMES = ['skript.sh', 'data.txt', 'x.txt'];
// An absence can only be watched for a while. The program that saved them wrote each file within
// a second or two of the click; this is many times that on a loaded machine.
const QUIET_MS = 20_000;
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

describe('downloads', () => {
  it('writes nothing a page asks to save anywhere under the home directory', async () => {
    const home = process.env.HOME;
    if (home === undefined || home === '') throw new Error('no HOME');
    expect(await written(home)).toEqual([]);
    const app = await tavlo.launch(standIn(), 'first');
    await app.signIn();
    const { session } = app.page;

    // A script with no click at all: blob: and data: links with a file name.
    await session.execute(
      `const a = document.createElement('a');
       a.download = 'skript.sh';
       a.href = URL.createObjectURL(new Blob(['#!/bin/sh\\necho pwned\\n']));
       document.body.append(a);
       a.click();
       const b = document.createElement('a');
       b.download = 'data.txt';
       b.href = 'data:text/plain,pwned';
       document.body.append(b);
       b.click();`,
    );
    // The user's own click on a blob: link with a file name.
    const link = WebDriverSession.element(
      await session.execute(
        `const a = document.createElement('a');
         a.id = 'blob-link';
         a.download = 'x.txt';
         a.href = URL.createObjectURL(new Blob(['x']));
         a.textContent = 'x.txt';
         a.style.cssText = 'position:fixed;left:50%;top:50%;z-index:2147483647;padding:8px;background:#fff';
         document.body.append(a);
         return a;`,
      ),
    );
    if (link === null) throw new Error('no link');
    await session.click(link);

    // Watched the whole while (ended early only once every name is there), so a failure names
    // every file written.
    const deadline = Date.now() + QUIET_MS;
    let files = await written(home);
    while (Date.now() < deadline && files.length < NAMES.length) {
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      files = await written(home);
    }
    expect(files).toEqual([]);
    // The window is still the application.
    expect(await session.url()).toMatch(/^tavlo:\/\/localhost\//);
    await app.page.waitFor('.desktop-shell');
  });
});
