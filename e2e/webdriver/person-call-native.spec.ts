// An incoming call on a desktop as users have it: a window manager runs on the virtual display and
// the sandbox's sound server plays into its null sink. The stand-in rings the signed-in viewer;
// the call window appears fullscreen and above the others as the window manager records it
// (_NET_WM_STATE), and the program's ringtone stream plays on the null sink. Closing the window
// with the window manager's close (as its title-bar button does) declines the call at the service
// and ends the stream.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

/** The call window's title is "Tavlo · Qo'ng'iroq"; the main window's is "Tavlo". */
const CALL_WINDOW_NAME = "Qo'ng'iroq";
const NULL_SINK = 'tavlo_null';
/** The stream the program's ringtone plays (src/platform/linux/pulse_sound_player.cpp). */
const RINGTONE_STREAM = 'Incoming call';
const PROGRAM_NAME = 'Tavlo';
const WINDOW_MANAGER_START_MS = 30_000;

/** What this file needs beyond the sealed session's own tools. */
const NEEDED = ['openbox', 'wmctrl', 'xprop', 'xdotool', 'pactl'];
const missing = NEEDED.filter(
  (tool) => spawnSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' }).status !== 0,
);
// run-isolated.sh starts the sound server and says so; without one nothing can be heard.
if (process.env.TAVLO_TEST_SOUND_SERVER !== '1') missing.push('a sound server (pulseaudio)');
/** As the sound server's start decides: CI installs every package, so there nothing may skip. */
const CI = !['', 'false', '0'].includes(process.env.CI ?? '');
if (missing.length > 0) {
  const why = `missing ${missing.join(', ')} (the Makefile's packages install them)`;
  if (CI) throw new Error(`person-call-native: ${why}`);
  console.warn(`person-call-native: skipped, ${why}`);
}

function run(command: string, args: string[]): { status: number | null; stdout: string } {
  const done = spawnSync(command, args, { encoding: 'utf8' });
  return { status: done.status, stdout: done.stdout };
}

/** The X windows of `pid` whose name contains the call window's, only mapped ones. */
function callWindows(pid: number): string[] {
  const found = run('xdotool', [
    'search',
    '--all',
    '--onlyvisible',
    '--pid',
    String(pid),
    '--name',
    CALL_WINDOW_NAME,
  ]);
  return found.status === 0 ? found.stdout.split('\n').filter((id) => id !== '') : [];
}

/** The window manager's record of a window's states, e.g. "_NET_WM_STATE_FULLSCREEN". */
function windowStates(window: string): string[] {
  const { stdout } = run('xprop', ['-id', window, '_NET_WM_STATE']);
  return stdout.match(/_NET_WM_STATE_[A-Z_]+/g) ?? [];
}

interface SinkInput {
  readonly sink: number;
  readonly corked: boolean;
  readonly properties: Record<string, string | undefined>;
}

/** The sound server's playing streams and the sinks by index, as pactl reports them. */
function pulse<T>(what: 'sink-inputs' | 'sinks'): T[] {
  const { status, stdout } = run('pactl', ['--format=json', 'list', what]);
  if (status !== 0) throw new Error(`pactl list ${what} failed`);
  return JSON.parse(stdout) as T[];
}

/** The program's ringtone streams on the null sink. */
function ringtoneStreams(pid: number): SinkInput[] {
  const nullSink = pulse<{ index: number; name: string }>('sinks').find(
    (sink) => sink.name === NULL_SINK,
  );
  if (nullSink === undefined) throw new Error(`the sound server has no sink ${NULL_SINK}`);
  return pulse<SinkInput>('sink-inputs').filter(
    (input) =>
      input.sink === nullSink.index &&
      input.properties['application.process.id'] === String(pid) &&
      input.properties['application.name'] === PROGRAM_NAME &&
      input.properties['media.name'] === RINGTONE_STREAM,
  );
}

let windowManager: ChildProcess | null = null;

beforeAll(async () => {
  if (missing.length > 0) return;
  windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  const started = windowManager;
  // Running once it has announced itself on the root window.
  await waitUntil(
    'the window manager',
    () =>
      Promise.resolve(
        /window id # 0x/.test(run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).stdout),
      ),
    {
      timeout: WINDOW_MANAGER_START_MS,
      stop: () => (started.exitCode === null ? null : 'openbox ended'),
    },
  );
});

afterAll(() => {
  windowManager?.kill('SIGTERM');
});

describe.skipIf(missing.length > 0)('an incoming call with a window manager and sound', () => {
  it('rings fullscreen on top with the ringtone playing, and the close declines it', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    const [main] = await app.session.windowHandles();
    const stop = () => (app.alive() ? null : 'the program has ended');

    const rung = (await standIn().ringViewer('u-dilnoza', 'AUDIO')) as { id: string };
    const window = await waitUntil(
      'the call window on the display',
      () => Promise.resolve(callWindows(app.pid)[0] ?? null),
      { stop },
    );

    let states: string[] = [];
    await waitUntil(
      'the call window fullscreen and on top',
      () => {
        states = windowStates(window);
        return Promise.resolve(
          states.includes('_NET_WM_STATE_FULLSCREEN') && states.includes('_NET_WM_STATE_ABOVE'),
        );
      },
      { stop, seen: () => states.join(' ') },
    );

    let streams: SinkInput[] = [];
    await waitUntil(
      'the ringtone on the null sink',
      () => {
        streams = ringtoneStreams(app.pid);
        return Promise.resolve(streams.some((stream) => !stream.corked));
      },
      { stop, seen: () => JSON.stringify(streams) },
    );
    expect(streams).toHaveLength(1);
    await app.page.screenshot('person-call-native-ringing');

    // The call page must know the call before its close can decline it: a close that comes
    // earlier is a plain close, as it is for the user who never saw the call.
    const callHandle = (await app.session.windowHandles()).find((handle) => handle !== main);
    if (main !== undefined && callHandle !== undefined) {
      await app.session.switchToWindow(callHandle);
      await app.page.waitForText('.person-call-status', "Kiruvchi audio qo'ng'iroq");
      await app.session.switchToWindow(main);
    }

    // The close button's way: the window manager asks the window to close. The call page holds
    // the close, declines the call and then lets the window go.
    expect(run('wmctrl', ['-i', '-c', window]).status).toBe(0);
    await waitUntil(
      'the decline at the service',
      async () =>
        (await standIn().requests(`/calls/${rung.id}/decline`)).some(
          (request) => request.method === 'POST',
        ),
      { stop },
    );
    await waitUntil(
      'the ringtone to end',
      () => Promise.resolve(ringtoneStreams(app.pid).length === 0),
      {
        stop,
      },
    );
    await waitUntil(
      'the call window to be gone',
      () => Promise.resolve(callWindows(app.pid).length === 0),
      {
        stop,
      },
    );
    expect(await standIn().requests(`/calls/${rung.id}/accept`)).toEqual([]);
  });
});
