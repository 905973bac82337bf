// The call sounds, synthesised with the web view's audio engine: the looping ringback and
// incoming melody, and the one-shot cues for joining and leaving a group call. Nothing is loaded
// from files, and no failure is ever reported: without audio the calls are simply silent.

export type LoopingToneKind = 'ringback' | 'incoming';
export type CueKind = 'joined' | 'left';

/** One note of a pattern: frequency in Hz, offset and length in ms, peak gain from 0 to 1. */
export interface ToneNote {
  readonly frequency: number;
  readonly offsetMs: number;
  readonly lengthMs: number;
  readonly peakGain: number;
}

export const TONE_PATTERNS: Readonly<Record<LoopingToneKind | CueKind, readonly ToneNote[]>> = {
  ringback: [
    { frequency: 440, offsetMs: 0, lengthMs: 650, peakGain: 0.045 },
    { frequency: 480, offsetMs: 0, lengthMs: 650, peakGain: 0.035 },
  ],
  incoming: [
    { frequency: 587.33, offsetMs: 120, lengthMs: 560, peakGain: 0.07 },
    { frequency: 739.99, offsetMs: 420, lengthMs: 650, peakGain: 0.06 },
    { frequency: 880, offsetMs: 760, lengthMs: 820, peakGain: 0.06 },
    { frequency: 739.99, offsetMs: 1430, lengthMs: 520, peakGain: 0.04 },
  ],
  joined: [
    { frequency: 523, offsetMs: 0, lengthMs: 140, peakGain: 0.022 },
    { frequency: 659, offsetMs: 105, lengthMs: 150, peakGain: 0.018 },
  ],
  left: [
    { frequency: 494, offsetMs: 0, lengthMs: 140, peakGain: 0.018 },
    { frequency: 392, offsetMs: 95, lengthMs: 150, peakGain: 0.015 },
  ],
};

export const TONE_REPEAT_MS: Readonly<Record<LoopingToneKind, number>> = {
  ringback: 3000,
  incoming: 4000,
};

export const TONE_ATTACK_MS = 30;
export const TONE_RELEASE_MS = 50;

/** The part of an audio context the generator uses; an `AudioContext` is one. */
export interface ToneAudioContext {
  readonly state: AudioContextState | 'interrupted';
  readonly currentTime: number;
  readonly destination: AudioNode;
  resume(): Promise<void>;
  createOscillator(): OscillatorNode;
  createGain(): GainNode;
}

/** The timers the generator sets; the window's by default. */
export interface ToneTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export type ToneContextFactory = () => ToneAudioContext;

const windowTimers: ToneTimers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => {
    globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>);
  },
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => {
    globalThis.clearInterval(handle as ReturnType<typeof setInterval>);
  },
};

function windowAudioContext(): ToneAudioContext {
  return new AudioContext();
}

export class CallToneGenerator {
  private context: ToneAudioContext | null = null;
  private interval: unknown = null;
  private readonly scheduled = new Set<unknown>();
  private activeKind: LoopingToneKind | null = null;
  private generation = 0;

  constructor(
    private readonly createContext: ToneContextFactory = windowAudioContext,
    private readonly timers: ToneTimers = windowTimers,
  ) {}

  /** Unlocks the audio output; call it inside a user gesture. */
  prime(): void {
    const context = this.ensureContext();
    if (context?.state === 'suspended') context.resume().catch(() => undefined);
  }

  start(kind: LoopingToneKind): void {
    if (this.activeKind === kind && this.interval !== null) return;
    this.cancelTimers();
    this.activeKind = kind;
    this.generation += 1;
    const generation = this.generation;
    const context = this.ensureContext();
    if (context === null) return;
    if (context.state === 'running') {
      this.loop(kind);
      return;
    }
    context.resume().then(
      () => {
        // A stop or another start while the context was waiting wins over this start.
        if (this.generation === generation && this.activeKind === kind) this.loop(kind);
      },
      () => undefined,
    );
  }

  stop(): void {
    this.activeKind = null;
    this.generation += 1;
    this.cancelTimers();
  }

  /** Plays a cue only when audio is already unlocked; it never resumes the context itself. */
  notify(kind: CueKind): void {
    if (this.context?.state !== 'running') return;
    this.playPattern(kind);
  }

  private loop(kind: LoopingToneKind): void {
    this.playPattern(kind);
    this.interval = this.timers.setInterval(() => {
      this.playPattern(kind);
    }, TONE_REPEAT_MS[kind]);
  }

  private playPattern(kind: LoopingToneKind | CueKind): void {
    for (const note of TONE_PATTERNS[kind]) this.schedule(note);
  }

  private schedule(note: ToneNote): void {
    const handle = this.timers.setTimeout(() => {
      this.scheduled.delete(handle);
      this.sound(note);
    }, note.offsetMs);
    this.scheduled.add(handle);
  }

  // Nodes are made only when the note begins; once begun it plays to its end.
  private sound(note: ToneNote): void {
    const context = this.context;
    if (context === null || context.state === 'closed') return;
    try {
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      const t = context.currentTime;
      const end = t + note.lengthMs / 1000;
      oscillator.type = 'sine';
      oscillator.frequency.value = note.frequency;
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(note.peakGain, t + TONE_ATTACK_MS / 1000);
      gain.gain.setValueAtTime(note.peakGain, end - TONE_RELEASE_MS / 1000);
      gain.gain.linearRampToValueAtTime(0, end);
      oscillator.connect(gain);
      gain.connect(context.destination);
      oscillator.start(t);
      oscillator.stop(end);
    } catch {
      // A context that refuses nodes stays silent.
    }
  }

  private cancelTimers(): void {
    if (this.interval !== null) this.timers.clearInterval(this.interval);
    this.interval = null;
    for (const handle of this.scheduled) this.timers.clearTimeout(handle);
    this.scheduled.clear();
  }

  private ensureContext(): ToneAudioContext | null {
    if (this.context !== null && this.context.state !== 'closed') return this.context;
    try {
      this.context = this.createContext();
    } catch {
      this.context = null;
    }
    return this.context;
  }
}

/** The window's one generator. */
export const callTones = new CallToneGenerator();
