// The main window's side of group calls in the desktop shell: each request becomes the window
// `group-call`, one at a time, and the dock's state is kept here. A window that went while it was
// in a call leaves that call at the service through here.
import { sendGroupCallAction } from '../../service/endpoints/calls';
import { CALL_TEXTS } from '../shared/call-texts';
import { groupCallRequestStore, type GroupCallRequest } from '../shared/call-requests';
import { CallWindowDockModel } from '../shared/call-window-dock-model';
import { GROUP_CALL_WINDOW_LABEL } from '../shared/call-window-labels';
import { groupCallWindowOptions } from './group-call-window-options';

export class GroupCallLauncherDriver {
  private readonly dock = new CallWindowDockModel(GROUP_CALL_WINDOW_LABEL, async (callId) => {
    await sendGroupCallAction(callId, 'leave');
    return CALL_TEXTS.ended;
  });
  private lastToken: string | null = null;
  private readonly cleanups: (() => void)[] = [];

  readonly subscribe = this.dock.subscribe;
  readonly snapshot = this.dock.snapshot;

  /** Starts taking requests; returns the function that stops it. */
  start(): () => void {
    this.cleanups.push(
      groupCallRequestStore.subscribe((store) => {
        this.onRequest(store.request);
      }),
      this.dock.watch(),
    );
    this.onRequest(groupCallRequestStore.getState().request);
    return () => {
      for (const cleanup of this.cleanups.splice(0)) cleanup();
    };
  }

  goToWindow(): Promise<void> {
    return this.dock.goToWindow();
  }

  dismissError(): void {
    this.dock.dismissError();
  }

  private onRequest(request: GroupCallRequest | null): void {
    if (request === null || request.token === this.lastToken) return;
    this.lastToken = request.token;
    groupCallRequestStore.getState().consume();
    // A request while the window is still being opened is dropped, as is one while it exists:
    // a second create would only fail on the taken label.
    void this.dock.open(groupCallWindowOptions(request));
  }
}
