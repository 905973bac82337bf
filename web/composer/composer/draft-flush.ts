// Pending drafts written at once when the page goes away (a reload, a closed window) or the
// window loses focus (the user turns to the tray's "Chiqish"), so text typed just before is not
// lost to the 350 ms wait: the shell writes its store files as it exits.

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
  for (const event of ['pagehide', 'blur'] as const) {
    window.addEventListener(event, () => {
      void flushPendingDrafts();
    });
  }
}
