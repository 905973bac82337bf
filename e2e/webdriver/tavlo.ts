// The real program under test, started by WebKitGTK's WebDriver server as a user would start it,
// against the stand-in of the service on the built client's default address. A spec gets it
// started and signed in like this:
//
//   const standIn = useStandIn();
//   const tavlo = useTavlo();                     // stops the program after each test
//   it('...', async () => {
//     const app = await tavlo.launch(standIn());  // a first start: empty vault and data
//     await app.signIn();                         // pairing approved, the shell is shown
//     await app.page.clickButton('Fayllar');
//   });
//
// Runs inside e2e/webdriver/run.sh's sealed session (virtual display, private D-Bus and keyring,
// throwaway home, and its own network where the system allows one).
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { StandInControl } from '../stand-in/control';
import { startStandIn, type StandIn } from '../stand-in/server';
import {
  endLaunched,
  forgetEarlierStarts,
  launchThroughDriver,
  SERVICE_PORT,
  SessionNotStarted,
  type Launched,
  type RunningTavlo,
} from './program';

export {
  AUTOMATION_SWITCH,
  mainWindowShown,
  PROGRAM,
  QR_IMAGE,
  RunningTavlo,
  SIGNED_IN_SHELL,
  startPlainly,
  vaultHoldsSession,
  WINDOW_TITLE,
} from './program';

/** The stand-in of the service on the client's default address, fresh for every test. */
export function useStandIn(): () => StandInControl {
  let standIn: StandIn | undefined;
  let control: StandInControl | undefined;
  beforeAll(async () => {
    standIn = await startStandIn({ port: SERVICE_PORT });
    control = new StandInControl(standIn.url);
  });
  beforeEach(async () => {
    await control?.reset();
  });
  afterAll(async () => {
    await standIn?.close();
  });
  return () => {
    if (control === undefined) throw new Error('the stand-in is not running');
    return control;
  };
}

/**
 * Launches the program through a WebDriver server of its own, one per test, and ends both after
 * the test. A failing test leaves a screenshot and the program's output in test-results/webdriver/.
 */
export function useTavlo(): {
  launch(
    standIn: StandInControl,
    start?: 'first' | 'again',
    environment?: Readonly<Record<string, string>>,
  ): Promise<RunningTavlo>;
} {
  let launched: Launched | null = null;
  let running: RunningTavlo | null = null;

  // Forgets the start before anything else: a hung program (its screenshot waits out the
  // driver's command time) must not leave the next test believing it still runs.
  afterEach(async (context) => {
    const failed = running;
    const ending = launched;
    launched = null;
    running = null;
    if (failed !== null && context.task.result?.state === 'fail') {
      console.error(`program output:\n${await failed.output()}`);
      const name = context.task.name.replace(/[^A-Za-z0-9]+/g, '-').slice(0, 80);
      await failed.page.screenshot(`failed-${name}`).catch(() => undefined);
    }
    await endLaunched(ending);
  }, 180_000);

  return {
    /**
     * 'first' (the default) forgets every earlier start; 'again' ends the program this test
     * started, if it still runs, and starts it anew on the same vault and data, as a user's
     * restart does. `environment` is added to what the program inherits.
     */
    async launch(
      standIn: StandInControl,
      start: 'first' | 'again' = 'first',
      environment: Readonly<Record<string, string>> = {},
    ): Promise<RunningTavlo> {
      if (start === 'first') {
        if (launched !== null) throw new Error('the program is already running in this test');
        await forgetEarlierStarts();
      } else {
        const ending = launched;
        launched = null;
        running = null;
        await endLaunched(ending);
      }
      for (let attempt = 1; ; attempt += 1) {
        // A start the engine never finished (no session, or no first page) says nothing of what
        // a test checks: it is reported, and the program started once more.
        let report: string;
        try {
          const started = await launchThroughDriver(standIn, environment, (begun) => {
            launched = begun;
          });
          running = started;
          if (!(await started.startHung())) return started;
          report = `the first page did not load\n${started.processReport()}`;
        } catch (error) {
          if (!(error instanceof SessionNotStarted)) throw error;
          report = `the driver opened no session\n${error.message}`;
        }
        if (attempt === 2) throw new Error(`the program did not start, twice:\n${report}`);
        console.warn(`the program starts again: ${report}`);
        const ending = launched;
        launched = null;
        running = null;
        await endLaunched(ending);
        if (start === 'first') await forgetEarlierStarts();
      }
    },
  };
}
