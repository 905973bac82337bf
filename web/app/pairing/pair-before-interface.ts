// A window that starts without a session draws its pairing screen without React: the code is
// readable before the interface's code (React, the kit, the screens) is fetched and run, and that
// code loads only once the window is signed in.
import type { StoreApi } from 'zustand/vanilla';
import { sessionStore, type SessionState, type SessionStatus } from '../../service/session-store';
import { FIRST_CODE_WAIT_MS, firstCodeOrTimeout } from './early-pairing';
import { defaultPairingServices, type PairingServices } from './pairing-flow';
import { showPairingScreen } from './pairing-view';

function untilStatusIsNot(store: StoreApi<SessionState>, status: SessionStatus): Promise<void> {
  return new Promise((done) => {
    if (store.getState().status !== status) {
      done();
      return;
    }
    const unsubscribe = store.subscribe((state) => {
      if (state.status === status) return;
      unsubscribe();
      done();
    });
  });
}

/**
 * Shows pairing in `container` while the window's start-up leaves it signed out, and resolves
 * once it is signed in (or has moved on otherwise); resolves at once for any other start. The
 * page stays in place until the interface draws over it. The start-up screen already in
 * `container` stays a moment for the first code, as the interface's gate does.
 */
export async function pairBeforeInterface(
  container: HTMLElement,
  store: StoreApi<SessionState> = sessionStore,
  services: PairingServices = defaultPairingServices,
): Promise<void> {
  await untilStatusIsNot(store, 'starting');
  if (store.getState().status !== 'signed-out') return;
  await firstCodeOrTimeout(FIRST_CODE_WAIT_MS);
  if (store.getState().status !== 'signed-out') return;
  container.replaceChildren();
  const screen = showPairingScreen(container, services);
  await untilStatusIsNot(store, 'signed-out');
  screen.stop();
}
