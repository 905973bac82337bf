// A private desktop for the program's opener: the system's shared data without its applications
// (the browser installed here would otherwise answer for web links) and, for the schemes asked
// for, a recording application as their default, which appends one line per start to a log.
import { chmod, mkdir, mkdtemp, readFile, readdir, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach } from 'vitest';

const HANDLER_ID = 'tavlo-test-recorder.desktop';
const SYSTEM_SHARE = '/usr/share';

export interface Desktop {
  /** What the program's environment needs to live on this desktop. */
  readonly environment: Record<string, string>;
  /** The recorder's log: "N ARG…" per start, N the number of arguments. */
  readonly launches: string;
}

/** Makes desktops for the file's tests, each removed after its test. */
export function useRecordingDesktops(): (schemes: readonly string[]) => Promise<Desktop> {
  let roots: string[] = [];
  afterEach(async () => {
    await Promise.all(roots.map((root) => rm(root, { recursive: true, force: true })));
    roots = [];
  });
  return async (schemes) => {
    const root = await mkdtemp(join(tmpdir(), 'tavlo-desktop-'));
    roots.push(root);
    return recordingDesktop(root, schemes);
  };
}

async function recordingDesktop(root: string, schemes: readonly string[]): Promise<Desktop> {
  const home = join(root, 'home');
  const dataHome = join(home, '.local/share');
  const configHome = join(home, '.config');
  const share = join(root, 'share');
  const configDirs = join(root, 'xdg');
  await Promise.all(
    [dataHome, configHome, share, configDirs].map((dir) => mkdir(dir, { recursive: true })),
  );
  for (const entry of await readdir(SYSTEM_SHARE)) {
    if (entry !== 'applications') await symlink(join(SYSTEM_SHARE, entry), join(share, entry));
  }
  const launches = join(root, 'launches.log');
  if (schemes.length > 0) {
    const recorder = join(root, 'record-open');
    await writeFile(
      recorder,
      `#!/bin/sh
{ printf '%s' "$#"; for argument in "$@"; do printf ' %s' "$argument"; done; printf '\\n'; } >>'${launches}'
`,
    );
    await chmod(recorder, 0o755);
    await mkdir(join(dataHome, 'applications'), { recursive: true });
    await writeFile(
      join(dataHome, 'applications', HANDLER_ID),
      `[Desktop Entry]
Type=Application
Name=Havola yozuvchisi
Exec=${recorder} %u
MimeType=${schemes.map((scheme) => `x-scheme-handler/${scheme};`).join('')}
`,
    );
    await writeFile(
      join(configHome, 'mimeapps.list'),
      `[Default Applications]
${schemes.map((scheme) => `x-scheme-handler/${scheme}=${HANDLER_ID}`).join('\n')}
`,
    );
  }
  return {
    environment: {
      HOME: home,
      XDG_DATA_HOME: dataHome,
      XDG_CONFIG_HOME: configHome,
      XDG_DATA_DIRS: share,
      XDG_CONFIG_DIRS: configDirs,
    },
    launches,
  };
}

/** The recorder's finished lines: one still being written has no line end yet. */
export async function recordedLaunches(desktop: Desktop): Promise<string[]> {
  const text = await readFile(desktop.launches, 'utf8').catch(() => '');
  return text.split('\n').slice(0, -1);
}
