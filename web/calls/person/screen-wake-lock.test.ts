// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ScreenWakeLock, type WakeLockHandle, type WakeLockPage } from './screen-wake-lock';

/** A page whose lock requests are answered by the test; `log` says what reached the system. */
function fakePage(options: { supported?: boolean; refuse?: boolean } = {}) {
  const log: string[] = [];
  const held: { released: boolean; release(): Promise<void> }[] = [];
  const pending: (() => void)[] = [];
  let visible = true;
  let changed: (() => void) | null = null;
  const page: WakeLockPage = {
    request:
      options.supported === false
        ? null
        : () => {
            log.push('request');
            return new Promise<WakeLockHandle>((resolve, reject) => {
              pending.push(() => {
                if (options.refuse === true) {
                  reject(new DOMException('Not allowed', 'NotAllowedError'));
                  return;
                }
                const lock = {
                  released: false,
                  release() {
                    lock.released = true;
                    log.push('release');
                    return Promise.resolve();
                  },
                };
                held.push(lock);
                resolve(lock);
              });
            });
          },
    visible: () => visible,
    onVisibilityChange(watch) {
      changed = watch;
      return () => {
        changed = null;
      };
    },
  };
  return {
    page,
    log,
    /** Grants (or refuses) every request waiting. */
    async answer() {
      for (const grant of pending.splice(0)) grant();
      await Promise.resolve();
      await Promise.resolve();
    },
    /** The page is hidden: the system drops the lock it held. */
    hide() {
      visible = false;
      for (const lock of held) lock.released = true;
      changed?.();
    },
    show() {
      visible = true;
      changed?.();
    },
  };
}

type Fake = ReturnType<typeof fakePage>;

describe('ScreenWakeLock', () => {
  it.each<
    [
      string,
      Parameters<typeof fakePage>[0],
      (lock: ScreenWakeLock, fake: Fake) => Promise<void>,
      string[],
    ]
  >([
    [
      'holds the lock while wanted and releases it after',
      {},
      async (lock, fake) => {
        lock.want(true);
        await fake.answer();
        lock.want(false);
      },
      ['request', 'release'],
    ],
    [
      'asks again when the page comes back into view',
      {},
      async (lock, fake) => {
        lock.want(true);
        await fake.answer();
        fake.hide();
        fake.show();
        await fake.answer();
      },
      ['request', 'request'],
    ],
    [
      'asks once even when wanted twice or shown again while held',
      {},
      async (lock, fake) => {
        lock.want(true);
        lock.want(true);
        await fake.answer();
        fake.show();
      },
      ['request'],
    ],
    [
      'waits for the page to be visible before asking',
      {},
      async (lock, fake) => {
        fake.hide();
        lock.want(true);
        fake.show();
        await fake.answer();
      },
      ['request'],
    ],
    [
      'gives back a lock granted after it stopped being wanted',
      {},
      async (lock, fake) => {
        lock.want(true);
        lock.want(false);
        await fake.answer();
      },
      ['request', 'release'],
    ],
    [
      'stops watching the page once no longer wanted',
      {},
      async (lock, fake) => {
        lock.want(true);
        await fake.answer();
        lock.want(false);
        fake.hide();
        fake.show();
      },
      ['request', 'release'],
    ],
    [
      'ignores a refusal and tries again on the next showing',
      { refuse: true },
      async (lock, fake) => {
        lock.want(true);
        await fake.answer();
        fake.hide();
        fake.show();
      },
      ['request', 'request'],
    ],
    [
      'does nothing where the web view has no wake lock',
      { supported: false },
      async (lock) => {
        lock.want(true);
        lock.want(false);
        await Promise.resolve();
      },
      [],
    ],
  ])('%s', async (_, options, steps, expected) => {
    const fake = fakePage(options);
    await steps(new ScreenWakeLock(fake.page), fake);
    expect(fake.log).toEqual(expected);
  });
});
