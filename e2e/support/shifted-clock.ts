// The suite's shifted clock for the native programs a test starts (the browser, the real program
// and its driver): libfaketime with the offset of e2e/support/test-clock.sh, preloaded into them
// alone. Empty when the suite runs on the real clock.
//
// `realMonotonic` leaves the monotonic clock alone and moves only the wall clock: the real
// program's engine then opens its call windows (with both moved, a click that opens one never
// returned), while Chromium starts slowly that way and takes both.
export function shiftedClockEnvironment({
  realMonotonic = false,
}: { realMonotonic?: boolean } = {}): Record<string, string> {
  const offset = process.env.FAKETIME;
  const library = process.env.TAVLO_FAKETIME_LIBRARY;
  if (offset === undefined || offset === '' || library === undefined || library === '') return {};
  const preloaded = process.env.LD_PRELOAD;
  return {
    FAKETIME: offset,
    LD_PRELOAD: preloaded === undefined || preloaded === '' ? library : `${library}:${preloaded}`,
    ...(realMonotonic ? { FAKETIME_DONT_FAKE_MONOTONIC: '1' } : {}),
  };
}
