// The update flow of one window: checks through the native updater, the update it found, and the
// download and installation of that update. Framework-free; the notice and the required-update
// screen read `updateStore` and call the operations.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { restartProgram } from '../../service/native/process';
import {
  checkUpdate,
  downloadAndInstall,
  hasUpdater,
  releaseUpdate,
  type DownloadEvent,
  type UpdateHandle,
} from '../../service/native/updater';

export type UpdateStatus =
  'idle' | 'checking' | 'available' | 'current' | 'downloading' | 'installing' | 'error';

/** What failed, for the title of the error: the check, the installation, or checking at all. */
export type UpdateFailure = 'check' | 'install' | 'unsupported';

export interface UpdateState {
  status: UpdateStatus;
  /** The version of the update found. */
  version: string | null;
  /** The release notes, trimmed; null when there are none. */
  notes: string | null;
  /** Download progress in percent; null while unknown. */
  progress: number | null;
  /** The text shown for the last failure. */
  error: string | null;
  /** The last check was asked for by the user. */
  manualCheck: boolean;
  failure: UpdateFailure | null;
}

export const CHECK_FAILED_TEXT = "Yangilanish serveriga ulanib bo'lmadi.";
export const INSTALL_FAILED_TEXT = "Yangilanishni o'rnatib bo'lmadi. Qayta urinib ko'ring.";
// A plain browser has no updater: saying "up to date" there would be a claim nobody checked.
export const CHECK_UNSUPPORTED_TEXT = 'Yangilanishlar faqat Tavlo desktop ilovasida tekshiriladi.';

export const INITIAL_UPDATE_STATE: Readonly<UpdateState> = Object.freeze({
  status: 'idle',
  version: null,
  notes: null,
  progress: null,
  error: null,
  manualCheck: false,
  failure: null,
});

export interface CheckOptions {
  readonly manual?: boolean;
}

export interface UpdateFlow {
  readonly store: StoreApi<UpdateState>;
  /** True when an update is available. Joins a check already running. */
  readonly checkForUpdates: (options?: CheckOptions) => Promise<boolean>;
  readonly installUpdate: () => Promise<void>;
  readonly dismissUpdateNotice: () => void;
}

function isBusy(status: UpdateStatus): boolean {
  return status === 'downloading' || status === 'installing';
}

function trimmedNotes(body: string | null | undefined): string | null {
  const notes = body?.trim() ?? '';
  return notes === '' ? null : notes;
}

export function createUpdateFlow(): UpdateFlow {
  const store = createStore<UpdateState>()(() => ({ ...INITIAL_UPDATE_STATE }));
  // The updater's handle of the update the last successful check found.
  let held: UpdateHandle | null = null;
  let runningCheck: Promise<boolean> | null = null;
  let installRequested = false;

  async function hold(found: UpdateHandle | null): Promise<void> {
    if (held !== null && held.rid !== found?.rid) {
      try {
        await releaseUpdate(held);
      } catch {
        // The native side frees it at exit anyway.
      }
    }
    held = found;
  }

  async function runCheck(manual: boolean): Promise<boolean> {
    // An automatic check leaves a shown update alone while it runs.
    if (manual || store.getState().status !== 'available') {
      store.setState({ status: 'checking', manualCheck: manual, error: null, failure: null });
    }
    let found: UpdateHandle | null;
    try {
      found = await checkUpdate();
    } catch {
      if (manual) {
        store.setState({
          status: 'error',
          error: CHECK_FAILED_TEXT,
          failure: 'check',
          manualCheck: true,
        });
      } else if (store.getState().status === 'checking') {
        store.setState({ status: 'idle', error: null, failure: null });
      }
      // An update already shown stays shown: it is still held and still installable.
      return false;
    }
    await hold(found);
    if (found !== null) {
      store.setState({
        status: 'available',
        version: found.version,
        notes: trimmedNotes(found.body),
        progress: null,
        error: null,
        failure: null,
        manualCheck: manual,
      });
      return true;
    }
    store.setState({
      status: manual ? 'current' : 'idle',
      version: null,
      notes: null,
      progress: null,
      error: null,
      failure: null,
      manualCheck: manual,
    });
    return false;
  }

  function checkForUpdates({ manual = false }: CheckOptions = {}): Promise<boolean> {
    if (runningCheck !== null) return runningCheck;
    if (isBusy(store.getState().status)) return Promise.resolve(false);
    if (!hasUpdater()) {
      store.setState(
        manual
          ? {
              status: 'error',
              error: CHECK_UNSUPPORTED_TEXT,
              failure: 'unsupported',
              manualCheck: true,
            }
          : { status: 'idle', error: null, failure: null, manualCheck: false },
      );
      return Promise.resolve(false);
    }
    const check = runCheck(manual).finally(() => {
      runningCheck = null;
    });
    runningCheck = check;
    return check;
  }

  async function downloadAndRestart(update: UpdateHandle): Promise<void> {
    store.setState({ status: 'downloading', progress: null, error: null, failure: null });
    let total: number | null = null;
    let received = 0;
    const onEvent = (event: DownloadEvent) => {
      switch (event.event) {
        case 'Started':
          received = 0;
          total = event.contentLength;
          store.setState({ progress: total !== null && total > 0 ? 0 : null });
          return;
        case 'Progress':
          received += event.chunkLength;
          if (total !== null && total > 0) {
            store.setState({ progress: Math.min(100, Math.round((received / total) * 100)) });
          }
          return;
        case 'Finished':
          store.setState({ status: 'installing', progress: 100 });
          return;
      }
    };
    try {
      await downloadAndInstall(update, onEvent);
      // Where the installer ends the program inside the install command, this is never reached.
      await restartProgram();
    } catch {
      store.setState({
        status: 'error',
        error: INSTALL_FAILED_TEXT,
        failure: 'install',
        progress: null,
        manualCheck: true,
      });
    }
  }

  async function installUpdate(): Promise<void> {
    if (installRequested || isBusy(store.getState().status)) return;
    installRequested = true;
    try {
      // The held update is replaced only by a finished check, never under a download.
      if (runningCheck !== null) await runningCheck;
      if (held === null) await checkForUpdates({ manual: true });
      if (held === null) return;
      await downloadAndRestart(held);
    } finally {
      installRequested = false;
    }
  }

  function dismissUpdateNotice(): void {
    if (isBusy(store.getState().status)) return;
    store.setState({ ...INITIAL_UPDATE_STATE });
  }

  return { store, checkForUpdates, installUpdate, dismissUpdateNotice };
}

const windowFlow = createUpdateFlow();

/** The window's one update flow. */
export const updateStore = windowFlow.store;
export const { checkForUpdates, installUpdate, dismissUpdateNotice } = windowFlow;

export function useUpdateStore<T>(selector: (state: UpdateState) => T): T {
  return useStore(updateStore, selector);
}
