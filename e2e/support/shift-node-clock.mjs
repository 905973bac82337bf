// Loaded into every Node process of a spec file (NODE_OPTIONS, set by e2e/support/test-clock.sh):
// moves this process's wall clock by the suite's offset, FAKETIME ("+N" or "-N" seconds), the
// same offset libfaketime gives the browser and the real program. Node itself is kept away from
// libfaketime: its timed waits hung the test runner's exit now and then.
const offset = /^[+-]\d+$/.exec(process.env.FAKETIME ?? '');
if (offset !== null) {
  const offsetMs = Number(offset[0]) * 1000;
  const RealDate = Date;
  // A function rather than a subclass, so dates made anywhere (also inside Node) share one
  // prototype and `instanceof Date` holds for all of them.
  function ShiftedDate(...args) {
    const now = () => [RealDate.now() + offsetMs];
    if (new.target === undefined) return new RealDate(...now()).toString();
    const target = new.target === ShiftedDate ? RealDate : new.target;
    return Reflect.construct(RealDate, args.length === 0 ? now() : args, target);
  }
  Object.setPrototypeOf(ShiftedDate, RealDate);
  Object.defineProperty(ShiftedDate, 'prototype', { value: RealDate.prototype });
  ShiftedDate.now = () => RealDate.now() + offsetMs;
  globalThis.Date = ShiftedDate;
}
