// Pending drafts written at once when the page goes away (a reload, a closed window), the
// window loses focus, or the shell announces its quit (the tray's "Chiqish", the session ending
// the program), so text typed just before is not lost to the 350 ms wait: the shell waits a
// moment for the answer, then writes its store files as it exits.
import { beforeQuit } from '../../service/native/process';

type Flush = () => Promise<void>;

const flushes = new Set<Flush>();

/** Registers one composer's flush; the result unregisters it. */
export function registerDraftFlush(flush: Flush): () => void {
  flushes.add(flush);
  return () => {
    flushes.delete(flush);
  };
}

/** Writes every mounted composer's pending draft; settles when all writes have. */
export async function flushPendingDrafts(): Promise<void> {
  await Promise.allSettled([...flushes].map((flush) => flush()));
}

if (typeof window !== 'undefined') {
  beforeQuit(flushPendingDrafts);
  for (const event of ['pagehide', 'blur'] as const) {
    window.addEventListener(event, () => {
      void flushPendingDrafts();
    });
  }
}
