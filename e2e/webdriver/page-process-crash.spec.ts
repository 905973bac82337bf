// The engine's web process of the window can end under the program (a crash, the memory limit, a
// kill). The window then shows the application again in a new process, signed in from the stored
// session, instead of staying a dead window with nothing left in it to close it.
import { describe, expect, it } from 'vitest';
import type { LoggedRequest } from '../stand-in/control-context';
import { waitUntil } from './page';
import { mainWindowShown, SIGNED_IN_SHELL } from './program';
import { useStandIn, useTavlo } from './tavlo';
import { killWebProcess, webProcesses } from './web-processes';

const standIn = useStandIn();
const tavlo = useTavlo();

const BOOTSTRAP = '/desktop/bootstrap';
const CHAT_LIST = '/chat/conversations';
const CHAT_ITEM = '.conversation-sidebar';
// A new process, a page load and the start from the stored session, on a loaded machine.
const BACK_TIMEOUT_MS = 90_000;

/** The stand-in's log of the signed-in start (the bootstrap and the chat list the shell draws). */
async function signedInStarts(after: number): Promise<{ bootstrap: boolean; chats: boolean }> {
  const since = (requests: LoggedRequest[]) =>
    requests.filter(
      (request) =>
        request.seq > after && request.status === 200 && request.headers.authorization !== null,
    );
  return {
    bootstrap: since(await standIn().requests(BOOTSTRAP)).length > 0,
    chats: since(await standIn().requests(CHAT_LIST)).length > 0,
  };
}

describe('a web process that ends', () => {
  it('brings the signed-in application back in a new process', async () => {
    const app = await tavlo.launch(standIn(), 'first');
    await app.signIn();
    await app.page.waitFor(`${SIGNED_IN_SHELL} ${CHAT_ITEM}`);
    // The automation session ends with the page's process, so what the new page does is read
    // from the service: a start from the stored session, then the shell's chat list.
    const before = Math.max(0, ...(await standIn().requests()).map((request) => request.seq));

    const killed = webProcesses(app.pid);
    expect(killed.length).toBeGreaterThan(0);
    for (const pid of killed) await killWebProcess(pid);

    // What was last seen, so that a failure says which step did not come.
    let seen = {};
    await waitUntil(
      'the signed-in application in a new page process',
      async () => {
        const now = webProcesses(app.pid);
        seen = { killed, processes: now };
        if (now.length === 0 || now.some((pid) => killed.includes(pid))) return false;
        const started = await signedInStarts(before);
        seen = { ...seen, ...started };
        return started.bootstrap && started.chats;
      },
      {
        timeout: BACK_TIMEOUT_MS,
        stop: () => (app.alive() ? null : 'the program has ended'),
        seen: () => JSON.stringify(seen),
      },
    );
    expect(app.alive()).toBe(true);
    expect(mainWindowShown(app.pid)).toBe(true);
  });
});
