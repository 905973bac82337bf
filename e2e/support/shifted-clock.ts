// The suite's shifted clock for the native programs a test starts (the browser, the real program
// and its driver): libfaketime with the offset of e2e/support/test-clock.sh, preloaded into them
// alone. Empty when the suite runs on the real clock.
export function shiftedClockEnvironment(): Record<string, string> {
  const offset = process.env.FAKETIME;
  const library = process.env.TAVLO_FAKETIME_LIBRARY;
  if (offset === undefined || offset === '' || library === undefined || library === '') return {};
  const preloaded = process.env.LD_PRELOAD;
  return {
    FAKETIME: offset,
    LD_PRELOAD: preloaded === undefined || preloaded === '' ? library : `${library}:${preloaded}`,
  };
}
