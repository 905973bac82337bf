// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { CallToneGenerator, type ToneContextFactory, type ToneTimers } from './call-tones';

/** Timers on a virtual clock that moves only when a test says so. */
class ManualTimers implements ToneTimers {
  now = 0;
  private nextId = 1;
  private readonly timers = new Map<
    number,
    { due: number; callback: () => void; every: number | null }
  >();

  setTimeout(callback: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { due: this.now + ms, callback, every: null });
    return id;
  }
  clearTimeout(handle: unknown): void {
    this.timers.delete(handle as number);
  }
  setInterval(callback: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { due: this.now + ms, callback, every: ms });
    return id;
  }
  clearInterval(handle: unknown): void {
    this.timers.delete(handle as number);
  }
  get pending(): number {
    return this.timers.size;
  }

  advance(ms: number): void {
    const target = this.now + ms;
    for (;;) {
      let next: [number, { due: number; callback: () => void; every: number | null }] | null = null;
      for (const entry of this.timers) {
        if (entry[1].due <= target && (next === null || entry[1].due < next[1].due)) next = entry;
      }
      if (next === null) break;
      const [id, timer] = next;
      this.now = timer.due;
      if (timer.every === null) this.timers.delete(id);
      else timer.due += timer.every;
      timer.callback();
    }
    this.now = target;
  }
}

interface StartedNote {
  frequency: number;
  at: number;
  gainEvents: [string, number, number][];
}

/** An audio context that records the notes begun on it, at the virtual clock's time. */
class RecordingContext {
  state: AudioContextState = 'running';
  readonly notes: StartedNote[] = [];
  resumeCalls = 0;
  private resolveResume: (() => void) | null = null;

  constructor(private readonly timers: ManualTimers) {}

  get currentTime(): number {
    return this.timers.now / 1000;
  }
  readonly destination = {} as AudioNode;

  resume(): Promise<void> {
    this.resumeCalls += 1;
    return new Promise((resolve) => {
      this.resolveResume = () => {
        this.state = 'running';
        resolve();
      };
    });
  }
  finishResume(): void {
    this.resolveResume?.();
  }

  createOscillator(): OscillatorNode {
    const note: StartedNote = { frequency: 0, at: this.timers.now, gainEvents: [] };
    const oscillator = {
      type: 'sine',
      frequency: {
        set value(hz: number) {
          note.frequency = hz;
        },
      },
      connect: () => undefined,
      start: () => {
        this.notes.push(note);
      },
      stop: () => undefined,
    };
    this.pendingGain = note.gainEvents;
    return oscillator as unknown as OscillatorNode;
  }
  private pendingGain: [string, number, number][] = [];

  createGain(): GainNode {
    const events = this.pendingGain;
    return {
      gain: {
        setValueAtTime: (value: number, time: number) => events.push(['set', value, time]),
        linearRampToValueAtTime: (value: number, time: number) =>
          events.push(['ramp', value, time]),
      },
      connect: () => undefined,
    } as unknown as GainNode;
  }
}

function setUp(state: AudioContextState = 'running') {
  const timers = new ManualTimers();
  const context = new RecordingContext(timers);
  context.state = state;
  let made = 0;
  const factory: ToneContextFactory = () => {
    made += 1;
    return context;
  };
  const tones = new CallToneGenerator(factory, timers);
  return { timers, context, tones, contextsMade: () => made };
}

const flushPromises = () => new Promise((resolve) => setTimeout(resolve, 0));
const noteSummary = (notes: StartedNote[]) => notes.map((note) => [note.at, note.frequency]);

describe('CallToneGenerator', () => {
  it.each([
    [
      'ringback',
      3000,
      [
        [0, 440],
        [0, 480],
        [3000, 440],
        [3000, 480],
      ],
    ],
    [
      'incoming',
      4000,
      [
        [120, 587.33],
        [420, 739.99],
        [760, 880],
        [1430, 739.99],
        [4120, 587.33],
        [4420, 739.99],
        [4760, 880],
        [5430, 739.99],
      ],
    ],
  ] as const)('loops the %s pattern every %i ms', (kind, period, expected) => {
    const { timers, context, tones } = setUp();
    tones.start(kind);
    timers.advance(period + 1999);
    expect(noteSummary(context.notes)).toEqual(expected);
  });

  it('shapes every note with a 30 ms attack and a 50 ms release', () => {
    const { timers, context, tones } = setUp();
    timers.advance(1000);
    tones.start('ringback');
    timers.advance(0);
    const [first] = context.notes;
    const expected = [
      ['set', 0, 1],
      ['ramp', 0.045, 1.03],
      ['set', 0.045, 1.6],
      ['ramp', 0, 1.65],
    ] as const;
    expect(first?.gainEvents).toHaveLength(expected.length);
    expected.forEach(([kind, value, time], index) => {
      const event = first?.gainEvents[index];
      expect(event?.[0]).toBe(kind);
      expect(event?.[1]).toBe(value);
      expect(event?.[2]).toBeCloseTo(time, 9);
    });
  });

  it('keeps one pattern when the same tone is started twice', () => {
    const { timers, context, tones } = setUp();
    tones.start('incoming');
    timers.advance(500);
    tones.start('incoming');
    timers.advance(3500);
    expect(noteSummary(context.notes)).toEqual([
      [120, 587.33],
      [420, 739.99],
      [760, 880],
      [1430, 739.99],
    ]);
  });

  it('replaces the incoming melody with the ringback at once', () => {
    const { timers, context, tones } = setUp();
    tones.start('incoming');
    timers.advance(500);
    tones.start('ringback');
    timers.advance(3000);
    expect(noteSummary(context.notes)).toEqual([
      [120, 587.33],
      [420, 739.99],
      [500, 440],
      [500, 480],
      [3500, 440],
      [3500, 480],
    ]);
  });

  it('cancels the notes not yet begun on stop and sets no timer after', () => {
    const { timers, context, tones } = setUp();
    tones.start('incoming');
    timers.advance(500);
    tones.stop();
    timers.advance(10_000);
    expect(context.notes).toHaveLength(2);
    expect(timers.pending).toBe(0);
  });

  it('plays the deferred pattern once a suspended context resumes', async () => {
    const { timers, context, tones } = setUp('suspended');
    tones.start('ringback');
    timers.advance(100);
    expect(context.notes).toEqual([]);
    context.finishResume();
    await flushPromises();
    timers.advance(0);
    expect(noteSummary(context.notes)).toEqual([
      [100, 440],
      [100, 480],
    ]);
  });

  it('leaves silence when stop comes before a late resume', async () => {
    const { timers, context, tones } = setUp('suspended');
    tones.start('incoming');
    tones.stop();
    context.finishResume();
    await flushPromises();
    timers.advance(10_000);
    expect(context.state).toBe('running');
    expect(context.notes).toEqual([]);
  });

  it('lets a late resume of an older start not override a newer start', async () => {
    const { timers, context, tones } = setUp('suspended');
    tones.start('incoming');
    tones.start('ringback');
    context.finishResume();
    await flushPromises();
    timers.advance(0);
    expect(noteSummary(context.notes)).toEqual([
      [0, 440],
      [0, 480],
    ]);
  });

  it.each([
    [
      'joined',
      [
        [0, 523],
        [105, 659],
      ],
    ],
    [
      'left',
      [
        [0, 494],
        [95, 392],
      ],
    ],
  ] as const)('plays the %s cue once on a running context', (kind, expected) => {
    const { timers, context, tones } = setUp();
    tones.prime();
    tones.notify(kind);
    timers.advance(10_000);
    expect(noteSummary(context.notes)).toEqual(expected);
  });

  it('creates no oscillator for a cue on a suspended context, and never resumes it', () => {
    const { timers, context, tones } = setUp('suspended');
    tones.start('ringback');
    tones.stop();
    const resumesBefore = context.resumeCalls;
    tones.notify('joined');
    timers.advance(1000);
    expect(context.notes).toEqual([]);
    expect(context.resumeCalls).toBe(resumesBefore);
  });

  it('makes no context for a cue before any other use', () => {
    const { timers, context, tones, contextsMade } = setUp();
    tones.notify('joined');
    timers.advance(1000);
    expect(contextsMade()).toBe(0);
    expect(context.notes).toEqual([]);
  });

  it('cancels a cue not yet begun on a later stop', () => {
    const { timers, context, tones } = setUp();
    tones.prime();
    tones.notify('left');
    tones.stop();
    timers.advance(1000);
    expect(context.notes).toEqual([]);
  });

  it('stays silent when the audio context cannot be made', () => {
    const timers = new ManualTimers();
    const tones = new CallToneGenerator(() => {
      throw new Error('no audio');
    }, timers);
    expect(() => {
      tones.prime();
      tones.start('incoming');
      tones.notify('joined');
      timers.advance(5000);
      tones.stop();
    }).not.toThrow();
    expect(timers.pending).toBe(0);
  });

  it('makes a new context when the old one was closed', () => {
    const { context, tones, contextsMade } = setUp();
    tones.prime();
    context.state = 'closed';
    tones.prime();
    expect(contextsMade()).toBe(2);
  });
});
