// The call windows a driver asked the shell to create, while their answer is awaited.
import { createWebviewWindow } from '../../service/native/webview-window';

function ignore(): undefined {
  return undefined;
}

export interface CreationHandlers {
  onCreated(): void;
  onCreationError(text: string): void;
}

/**
 * The call windows a driver asked the shell to create and whose answer has not come yet. Each
 * waits for its answer only: the end of every window, created here or found open, is seen by the
 * driver's one destroyed listener.
 */
export class PendingWindowCreations {
  private readonly pending = new Set<() => void>();

  track(options: Parameters<typeof createWebviewWindow>[0], handlers: CreationHandlers): void {
    // The answer always comes after this returned (it is the shell's asynchronous reply).
    let stopEvents: () => void = ignore;
    const release = () => {
      this.pending.delete(release);
      stopEvents();
    };
    stopEvents = createWebviewWindow(options, {
      onCreated: () => {
        release();
        handlers.onCreated();
      },
      onCreationError: (text) => {
        release();
        handlers.onCreationError(text);
      },
      onDestroyed: ignore,
    });
    this.pending.add(release);
  }

  /** Stops waiting for every answer (the driver stopped). */
  stop(): void {
    for (const release of [...this.pending]) release();
  }
}
