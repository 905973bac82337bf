// The timers of a one-to-one call: the re-reads and the give-up while it rings for the viewer, the
// heartbeat and the elapsed clock while it runs, the wait for an absent peer, the poll while idle
// without the real-time link, and the close after the end. Each follows a key from the session's
// state, so a timer lives exactly as long as what it serves.
export const RINGING_REFRESH_MS = 4_000;
export const RINGING_GIVE_UP_MS = 60_000;
export const HEARTBEAT_MS = 15_000;
export const IDLE_POLL_MS = 10_000;
export const ELAPSED_TICK_MS = 1_000;
export const PEER_ABSENT_MS = 30_000;
export const CLOSE_AFTER_END_IN_WINDOW_MS = 1_200;
export const CLOSE_AFTER_END_IN_PAGE_MS = 2_400;

type Timer = ReturnType<typeof setTimeout>;

export class PersonCallSchedule {
  private ringingKey: string | null = null;
  private ringingTimers: Timer[] = [];
  private activeKey: string | null = null;
  private activeTimers: Timer[] = [];
  private activeSince = 0;
  private absentTimer: Timer | null = null;
  private idlePoll: Timer | null = null;
  private closeTimer: Timer | null = null;

  constructor(private readonly now: () => number) {}

  /** `key` names the call ringing for the viewer; the give-up runs only while it still rings. */
  followRinging(key: string | null, refresh: () => void, giveUp: () => void): void {
    if (key === this.ringingKey) return;
    this.stopRinging();
    this.ringingKey = key;
    if (key === null) return;
    this.ringingTimers.push(
      setInterval(refresh, RINGING_REFRESH_MS),
      setTimeout(() => {
        if (this.ringingKey === key) giveUp();
      }, RINGING_GIVE_UP_MS),
    );
  }

  /** Whether `key` (the call running here, or null) differs from the one the clock follows. */
  activeChanged(key: string | null): boolean {
    return key !== this.activeKey;
  }

  stopActive(): void {
    for (const timer of this.activeTimers) clearInterval(timer);
    this.activeTimers = [];
    this.activeKey = null;
  }

  /** The heartbeat and the elapsed clock of call `key`, answered at `since`. */
  startActive(key: string, since: number, beat: () => void, tick: () => void): void {
    this.stopActive();
    this.activeKey = key;
    this.activeSince = since;
    this.activeTimers.push(setInterval(beat, HEARTBEAT_MS), setInterval(tick, ELAPSED_TICK_MS));
  }

  elapsedSeconds(): number {
    return Math.max(0, Math.floor((this.now() - this.activeSince) / 1000));
  }

  /** `onAbsent` runs once the peer has been absent from the room for the whole wait. */
  followAbsent(absent: boolean, onAbsent: () => void): void {
    if (!absent) {
      this.stopAbsent();
      return;
    }
    if (this.absentTimer !== null) return;
    this.absentTimer = setTimeout(() => {
      this.absentTimer = null;
      onAbsent();
    }, PEER_ABSENT_MS);
  }

  followIdle(idle: boolean, poll: () => void): void {
    if (idle && this.idlePoll === null) {
      this.idlePoll = setInterval(poll, IDLE_POLL_MS);
    } else if (!idle && this.idlePoll !== null) {
      clearInterval(this.idlePoll);
      this.idlePoll = null;
    }
  }

  closeAfterEnd(inWindow: boolean, close: () => void): void {
    this.cancelClose();
    this.closeTimer = setTimeout(
      () => {
        this.closeTimer = null;
        close();
      },
      inWindow ? CLOSE_AFTER_END_IN_WINDOW_MS : CLOSE_AFTER_END_IN_PAGE_MS,
    );
  }

  cancelClose(): void {
    if (this.closeTimer !== null) clearTimeout(this.closeTimer);
    this.closeTimer = null;
  }

  stopAll(): void {
    this.cancelClose();
    this.stopRinging();
    this.stopActive();
    this.stopAbsent();
    this.followIdle(false, () => undefined);
  }

  private stopRinging(): void {
    for (const timer of this.ringingTimers) clearTimeout(timer);
    this.ringingTimers = [];
    this.ringingKey = null;
  }

  private stopAbsent(): void {
    if (this.absentTimer !== null) clearTimeout(this.absentTimer);
    this.absentTimer = null;
  }
}
