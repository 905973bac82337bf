// Keeps the screen awake while a call rings or runs. The system drops a lock whenever the page is
// hidden, so a wanted lock is asked for again each time the page comes back into view. Every
// failure is ignored: a screen that dims is no reason to disturb the call.

/** What the lock needs of the page; `request` is null where the web view has no wake locks. */
export interface WakeLockPage {
  readonly request: (() => Promise<WakeLockHandle>) | null;
  visible(): boolean;
  /** Calls `changed` on every visibility change; returns the function that stops it. */
  onVisibilityChange(changed: () => void): () => void;
}

export interface WakeLockHandle {
  readonly released: boolean;
  release(): Promise<void>;
}

function ignore(): undefined {
  return undefined;
}

export class ScreenWakeLock {
  private wanted = false;
  private held: WakeLockHandle | null = null;
  private requesting = false;
  private stopWatching: (() => void) | null = null;

  constructor(private readonly page: WakeLockPage) {}

  /** Holds the lock while `on`; releases it when no longer wanted. */
  want(on: boolean): void {
    if (on === this.wanted || this.page.request === null) return;
    this.wanted = on;
    if (on) {
      this.stopWatching = this.page.onVisibilityChange(() => {
        this.acquire();
      });
      this.acquire();
      return;
    }
    this.stopWatching?.();
    this.stopWatching = null;
    const held = this.held;
    this.held = null;
    held?.release().catch(ignore);
  }

  private acquire(): void {
    const request = this.page.request;
    if (request === null || !this.wanted || this.requesting || !this.page.visible()) return;
    if (this.held !== null && !this.held.released) return;
    this.held = null;
    this.requesting = true;
    request().then(
      (lock) => {
        this.requesting = false;
        // Unwanted while it was being granted: give it back at once.
        if (!this.wanted) lock.release().catch(ignore);
        else this.held = lock;
      },
      () => {
        this.requesting = false;
      },
    );
  }
}

/** The browser's screen wake lock, where the web view has one. */
export function browserWakeLockPage(): WakeLockPage {
  const wakeLock = typeof navigator === 'undefined' ? undefined : navigator.wakeLock;
  return {
    request:
      wakeLock === undefined || typeof wakeLock.request !== 'function'
        ? null
        : () => wakeLock.request('screen'),
    visible: () => document.visibilityState === 'visible',
    onVisibilityChange(changed) {
      document.addEventListener('visibilitychange', changed);
      return () => {
        document.removeEventListener('visibilitychange', changed);
      };
    },
  };
}
