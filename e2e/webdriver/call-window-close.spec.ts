// The one-to-one call window is closed (WM_DELETE_WINDOW, as a window manager's close button
// sends it) while its page is coming back after its engine process was killed. No page runs in it
// to hold the close: the window closes, and the call it held is ended once, by the main window.
// The driver's session ends with any page's process, so what happens is read from the service
// and the display.
// @runs-alone (e2e/webdriver/run.sh): its call window has the program's time to show itself.
import { describe, expect, it } from 'vitest';
import { waitUntil } from './page';
import { useStandIn, useTavlo } from './tavlo';
import { useMockCaptureDevices } from './call-support';
import {
  BACK_TIMEOUT_MS,
  callStatus,
  callWindowIds,
  endsSince,
  lastSeq,
  postedSince,
  requestWindowClose,
  signedInCallProgram,
} from './call-window-program';

const standIn = useStandIn();
const tavlo = useTavlo();

useMockCaptureDevices();

describe('a call window closed while its page is coming back', () => {
  it('closes, and its running call is hung up once', async () => {
    const program = await signedInCallProgram(() => tavlo.launch(standIn()), standIn());
    const { app, stop, killCallPage, rung, answered, callWindowProcesses } = program;
    const callId = await rung();
    await answered(callId);
    const [window] = callWindowIds(app.pid);
    if (window === undefined) throw new Error('the call window is not on the display');
    const beforeKill = await lastSeq(standIn());

    // Killed; the window is loading a new page when the close comes.
    await killCallPage();
    requestWindowClose(window);

    await waitUntil(
      'the call window to close',
      () => Promise.resolve(callWindowIds(app.pid).length === 0),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    await waitUntil(
      'the call ended at the service',
      async () => (await endsSince(standIn(), callId, beforeKill)).length > 0,
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    // Nothing is left that could end it again: no page of the call window runs, and the call is
    // over at the service.
    await waitUntil(
      'no page process of the call window',
      () => Promise.resolve(callWindowProcesses().length === 0),
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    await waitUntil(
      'the call over at the service',
      async () => (await callStatus(standIn(), callId)) === 'ENDED',
      { timeout: BACK_TIMEOUT_MS, stop },
    );
    expect(await endsSince(standIn(), callId, beforeKill)).toEqual([`/calls/${callId}/hangup`]);
    // No page rejoined it: nothing kept it alive after the kill.
    const ended = (await postedSince(standIn(), `/calls/${callId}/hangup`, beforeKill))[0];
    const beats = await postedSince(standIn(), `/calls/${callId}/heartbeat`, ended?.seq ?? 0);
    expect(beats).toEqual([]);
    expect(app.alive()).toBe(true);
  });
});
