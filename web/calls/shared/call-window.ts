// Bounds the service call both call windows make on their way out.
export const SETTLE_LIMIT_MS = 1800;

/** Waits until the promise settles (its failure ignored) or the limit passes. */
export function settleWithin(promise: Promise<unknown>, limitMs = SETTLE_LIMIT_MS): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, limitMs);
    const finish = () => {
      clearTimeout(timer);
      resolve();
    };
    promise.then(finish, finish);
  });
}
