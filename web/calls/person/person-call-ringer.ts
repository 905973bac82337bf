// The sounds a one-to-one call makes as its phase changes: the ringback while an outgoing call
// rings, and in the call window the shell's ringtone for an incoming one (the page's own tone
// when the shell cannot play it).
import type { CallPhase } from '../shared/call-texts';
import type { PersonCallPorts } from './person-call-ports';

function ignore(): undefined {
  return undefined;
}

export class PersonCallRinger {
  private previousPhase: CallPhase = 'idle';
  private ringtoneKey: string | null = null;
  private ringtoneEpoch = 0;

  constructor(private readonly ports: Pick<PersonCallPorts, 'tones' | 'setIncomingRingtone'>) {}

  followRingback(phase: CallPhase): void {
    if (phase === this.previousPhase) return;
    const left = this.previousPhase;
    this.previousPhase = phase;
    if (phase === 'outgoing') this.ports.tones.start('ringback');
    else if (left === 'outgoing') this.ports.tones.stop();
  }

  /** `ringing` names the call that rings for the viewer, null when none does. */
  followRingtone(ringing: string | null, silenced: boolean): void {
    const key = ringing === null ? null : `${ringing}:${String(silenced)}`;
    if (key === this.ringtoneKey) return;
    const hadOne = this.ringtoneKey !== null;
    this.ringtoneKey = key;
    this.ringtoneEpoch += 1;
    const epoch = this.ringtoneEpoch;
    if (hadOne) {
      this.ports.tones.stop();
      this.ports.setIncomingRingtone(false).catch(ignore);
    }
    if (key === null) return;
    if (silenced) {
      this.ports.setIncomingRingtone(false).catch(ignore);
      return;
    }
    this.ports.setIncomingRingtone(true).then(
      () => {
        // A start answer that comes after the ringing ended is followed by another stop.
        if (epoch !== this.ringtoneEpoch) this.ports.setIncomingRingtone(false).catch(ignore);
      },
      () => {
        if (epoch === this.ringtoneEpoch) this.ports.tones.start('incoming');
      },
    );
  }

  /** The screen goes: a ringtone still playing stops. */
  dispose(): void {
    if (this.ringtoneKey === null) return;
    this.ringtoneKey = null;
    this.ringtoneEpoch += 1;
    this.ports.setIncomingRingtone(false).catch(ignore);
  }
}
